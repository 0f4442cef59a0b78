// Where Git runs a repository's hooks from, asked of Git itself so that core.hooksPath is read
// from every configuration file and include the person's own Git would read.
#pragma once

#include <filesystem>
#include <optional>

namespace pellam_agent::policy {

// The absolute hooks folder of the repository Git finds from `folder` (which must exist); none
// outside a repository, without Git, or when Git does not answer within a second.
[[nodiscard]] std::optional<std::filesystem::path> git_hooks_folder(const std::filesystem::path& folder);

}

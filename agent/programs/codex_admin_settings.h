// Administrator settings for Codex on this device, which would stop the host from enforcing
// approvals for Codex runs.
#pragma once

#include "agent/programs/child_command.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent::codex {

// The places an administrator's Codex settings may lie, in the order they are looked at; the
// per-user place only for a plain user name in `environment`'s USER.
[[nodiscard]] std::vector<std::filesystem::path> admin_settings_paths(const process::EnvList& environment);

// The sentence for the first of `paths` that exists, or nothing.
[[nodiscard]] std::optional<std::string> admin_settings_problem(const std::vector<std::filesystem::path>& paths);

}

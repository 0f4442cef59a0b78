// Real paths (every link resolved) and whether one lies inside another by whole components.
#pragma once

#include <filesystem>
#include <optional>

namespace quillon_lib::library::local_skills {

// Nothing when the path does not exist or cannot be resolved.
[[nodiscard]] std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

// True for the folder itself and anything below it; "/a/bc" is not inside "/a/b".
[[nodiscard]] bool inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}

// Real paths, with every link resolved as the file system would, and whether one lies in a folder.
#pragma once

#include <expected>
#include <filesystem>

namespace ampora::fs {

// realpath(3); the system's error number when the path does not exist or cannot be resolved.
[[nodiscard]] std::expected<std::filesystem::path, int> real_path(const std::filesystem::path& path);

// Whether the path begins, part by part, with the folder: the folder itself and anything below it,
// never "/a/bc" for "/a/b".
[[nodiscard]] bool starts_with_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

}

// Where a path an agent names lies: inside the project, in its hidden data folder, outside it, or
// somewhere that cannot be told. Reads entry kinds and canonical paths; keeps no state.
#pragma once

#include "platform/fs/real_path.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellam_agent::policy {

struct Inside {
    bool operator==(const Inside&) const = default;
};
// In, or aimed at, the hidden folder ".pellam".
struct DataFolder {
    bool operator==(const DataFolder&) const = default;
};
struct Outside {
    // The resolved path, with invalid byte sequences replaced.
    std::string path;
    bool operator==(const Outside&) const = default;
};
struct Unclear {
    bool operator==(const Unclear&) const = default;
};

using Place = std::variant<Inside, DataFolder, Outside, Unclear>;

// One path part that is neither empty, "." nor "..", has no white space at either end and holds no
// control, "$", "\" or invisible character.
[[nodiscard]] bool plain_name(std::string_view part);

// Characters that render as nothing or reorder text; patterns may not hold them.
[[nodiscard]] bool invisible(char32_t c);

// The project-relative parts of a path, or none when the path is not plain.
[[nodiscard]] std::optional<std::vector<std::string>> plain_parts(
    std::string_view text, const std::filesystem::path& project);

// The text relative to the project folder when it lies below it, else the text unchanged.
[[nodiscard]] std::string below_project(std::string_view text, const std::filesystem::path& project);

[[nodiscard]] Place place(std::string_view path, const std::filesystem::path& project);

// realpath(3) of an absolute path as the agent's own process would resolve it: "/proc/self" and
// "/proc/thread-self" are the agent's, whose working folder is `working_folder` and whose root is
// "/"; any other entry of its process folder cannot be told (EXDEV).
[[nodiscard]] std::expected<std::filesystem::path, int> agent_real_path(
    const std::filesystem::path& path, const std::filesystem::path& working_folder);

// The path resolved through its longest existing ancestor as the agent would resolve it, the
// missing rest appended; none on any error other than "not found", and for a dangling link.
[[nodiscard]] std::optional<std::filesystem::path> through_existing(
    const std::filesystem::path& path, const std::filesystem::path& working_folder);

// Built from "/" by parts: "." and root parts skipped, ".." dropping the last part, never above "/".
[[nodiscard]] std::filesystem::path lexically_settled(const std::filesystem::path& path);

// Whether a part is ".pellam" in any mix of ASCII letter case.
[[nodiscard]] bool data_folder_name(std::string_view part);

// Whether a part is ".git" in any mix of ASCII letter case.
[[nodiscard]] bool git_folder_name(std::string_view part);

// Whether any part of the path names the hidden folder.
[[nodiscard]] bool through_data_folder(const std::filesystem::path& path);

using ampora::fs::starts_with_folder;

}

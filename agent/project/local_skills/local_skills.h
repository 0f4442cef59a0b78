// The skills Claude Code and Codex would see for a project: folders holding a SKILL.md, found
// under the project, the user's configuration and the programs' enabled plugins.
#pragma once

#include "library/files/dir.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ampora::shell {
class Application;
}

namespace quillon_lib::library::local_skills {

// Not the chat's order: Codex comes first here.
enum class Provider { Codex = 0, Claude = 1 };

[[nodiscard]] constexpr std::string_view provider_json(Provider provider)
{
    return provider == Provider::Codex ? "codex" : "claude";
}

struct Skill {
    std::string id;
    std::string name;
    std::string source;
    // Filled only when one skill is read for the agent.
    std::string text;

    [[nodiscard]] ampora::json::Value to_json() const;
};

enum class WithText { No, Yes };

// A folder of skill folders, or (with `single_skill`) one skill folder itself.
struct Root {
    std::string id;
    std::string label;
    std::filesystem::path path;
    std::optional<std::string> name_space;
    std::optional<std::string> single_skill;
    // When set, the folder's real path must lie inside this folder.
    std::optional<std::filesystem::path> within;
    Provider provider = Provider::Codex;

    // The folder opened at its real path, and that path; nothing when it is missing, cannot be
    // resolved or opened, or leaves `within`.
    [[nodiscard]] std::optional<std::pair<files::Dir, std::filesystem::path>> directory(
        const std::filesystem::path& folder) const;
    // The skill in the named folder of this root; nothing for anything that is not a usable skill.
    [[nodiscard]] std::optional<Skill> skill(std::string_view folder_name, WithText with_text) const;
};

inline constexpr const char* skill_unavailable_text = "This skill changed or is unavailable. Choose a skill again.";

// The roots of one program for a project folder, the plugin roots last.
[[nodiscard]] std::vector<Root> roots(Provider provider, const std::filesystem::path& project,
    const std::filesystem::path& home, const std::optional<std::filesystem::path>& config_override);

// Looks the project up in the library, then makes its roots.
[[nodiscard]] ampora::Result<std::vector<Root>> configured_roots(
    ampora::shell::Application& app, std::string_view project_id, Provider provider);

[[nodiscard]] std::vector<Skill> discover(const std::vector<Root>& roots);

// The text handed to the agent for one listed skill.
[[nodiscard]] ampora::Result<std::string> read(
    const std::vector<Root>& roots, std::string_view id, std::string_view name);

}

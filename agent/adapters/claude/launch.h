// Claude Code's command line: the argument list, the settings document handed with --settings, the
// person's own sign-in settings carried into it, and the tool-endpoint configuration file.
#pragma once

#include "agent/programs/turn_spec.h"
#include "platform/json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::claude {

// Asks before every tool, denies edits of the hidden folder, and keeps hooks and memory off.
inline constexpr std::string_view base_settings
    = R"json({"disableAllHooks":true,"autoMemoryEnabled":false,"autoDreamEnabled":false,"permissions":{"ask":["Bash","WebFetch","WebSearch","Edit","Write","MultiEdit","NotebookEdit","Read","Grep","Glob"],"deny":["Edit(./.pellam/**)","Write(./.pellam/**)","MultiEdit(./.pellam/**)","NotebookEdit(./.pellam/**)"]}})json";

struct ClaudeLaunch {
    run::Session session;
    std::filesystem::path mcp_config_path;
    std::string system_prompt;
    // The carried-over sign-in settings without their "env" entry.
    ampora::json::Value auth_settings = ampora::json::Value::object();
    std::optional<std::string> model;
    std::optional<std::string> effort;
    // The working folder, present only in access mode bash.
    std::optional<std::filesystem::path> sandbox_root;
    // What the sandbox keeps read-only besides the hidden folder: the guarded entries of the
    // working folder when the turn starts.
    std::vector<std::filesystem::path> sandbox_read_only;
};

[[nodiscard]] std::vector<std::string> command_args(const ClaudeLaunch& launch);

// The --settings document: the base settings, the sandbox in bash mode, then the sign-in keys.
[[nodiscard]] std::string settings_document(const std::optional<std::filesystem::path>& sandbox_root,
    const std::vector<std::filesystem::path>& read_only, const ampora::json::Value& auth_settings);

[[nodiscard]] ampora::json::Value mcp_config(std::string_view url, std::string_view bearer_token);

// <claude config>/settings.json, where <claude config> is CLAUDE_CONFIG_DIR when it is absolute
// (a relative one would be read against the program's working folder), else ~/.claude.
[[nodiscard]] std::optional<std::filesystem::path> user_settings_path();

// The person's sign-in keys and provider variables from their settings file; an empty object
// when anything is missing or unreadable.
[[nodiscard]] ampora::json::Value user_auth_settings(const std::optional<std::filesystem::path>& path);

}

// What a Codex server needs before it starts: its private home folder, its argument list, the
// commit identity handed to it, and the check of the version it reports.
#pragma once

#include "agent/programs/child_command.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::codex {

// "<data folder>/agent/codex-home", shared by every turn and account server.
[[nodiscard]] std::filesystem::path home(const std::filesystem::path& data_folder);

// Makes "<codex home>/home" (owner-only) and removes the entries Codex must not find in its home:
// folders with their contents, files and links themselves (a link's target is left alone).
// Gives the folder for HOME.
[[nodiscard]] ampora::Result<std::filesystem::path> prepare_home(const std::filesystem::path& codex_home);

// Creates the Codex home with its parents, owner-only, then prepares it.
[[nodiscard]] ampora::Result<std::filesystem::path> make_home(const std::filesystem::path& codex_home);

// The server's arguments; the tool endpoint only for a turn that has one.
[[nodiscard]] std::vector<std::string> command_args(const std::optional<std::string>& endpoint_url);

// The three settings of a turn that signs in with an OpenAI API key; `api_base` ends in "/v1".
[[nodiscard]] std::vector<std::string> api_key_args(std::string_view api_base);

// The first "<entry>/git" that is a regular file, over the absolute entries of a PATH value.
[[nodiscard]] std::optional<std::filesystem::path> find_git(std::string_view path_value);

// One global Git setting, read by `git` with exactly `environment`; nothing when Git fails, is slow,
// prints text that is not UTF-8, or the value is empty or spans lines.
[[nodiscard]] std::optional<std::string> git_global_value(const std::filesystem::path& git, std::string_view key,
    const process::EnvList& environment, std::chrono::milliseconds limit = std::chrono::seconds(3));

// The author and committer variables for the values found.
[[nodiscard]] process::EnvList git_identity_env(
    const std::optional<std::string>& name, const std::optional<std::string>& email);

// The person's Git name and e-mail as variables for the child, read with the child's PATH and the
// host's own HOME, XDG_CONFIG_HOME and GIT_CONFIG_GLOBAL.
[[nodiscard]] process::EnvList read_git_identity(std::string_view child_path, const process::EnvList& host);

// The version text of the server's `userAgent`: the first word's piece after its first "/".
[[nodiscard]] std::string user_agent_version(const ampora::json::Value& initialize_result);

// Why this server cannot be driven, from its initialize answer, or nothing.
[[nodiscard]] std::optional<std::string> version_problem(const ampora::json::Value& initialize_result);

}

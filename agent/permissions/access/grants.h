// What a chat grant covers: the digest of one exact shell command, the folder an outside grant names,
// and the grant an approval offers for remembering.
#pragma once

#include "agent/permissions/chat_grant.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::access {

[[nodiscard]] bool shell_tool(std::string_view tool);
[[nodiscard]] bool write_tool(std::string_view tool);

// The text joined onto the project folder (an absolute text replaces it) and normalised by its
// parts alone; the file system is not asked.
[[nodiscard]] std::filesystem::path settled(std::string_view text, const std::filesystem::path& project);

// The SHA-256 of the compact, key-sorted [project folder, tool, whole input] of a shell request, so
// a grant covers exactly that command with exactly those options; none for other requests.
[[nodiscard]] std::optional<ExactCommandGrant> exact_command(
    const std::string& tool, const ampora::json::Value& input, const std::filesystem::path& project);

// The folder an outside grant for this request would cover, or none.
[[nodiscard]] std::optional<std::string> outside_folder(const std::string& tool, const ampora::json::Value& input,
    const std::optional<std::string>& target, const std::filesystem::path& project);

// The grant an approval of this kind offers to remember, or none.
[[nodiscard]] std::optional<ChatGrant> grant_for(const std::string& tool, const ampora::json::Value& input,
    const std::string& kind, const std::optional<std::string>& target, const std::filesystem::path& project);

}

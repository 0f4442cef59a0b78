// Keeping a Codex turn from taking anything out of the project's own `.codex` folders: its rules,
// MCP servers, hooks and settings, which an agent can write and which a folder added to the library
// may bring along. Codex loads them only for a project it trusts, and trusts one on its own when no
// decision is recorded; so every launch records the working folder and each folder above it as
// untrusted, and the turn itself checks with Codex that no project layer is in force.
#pragma once

#include "platform/json/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent::codex {

// The "-c" pair that marks `working_folder`, its resolved form and every folder above either as
// untrusted projects.
[[nodiscard]] std::vector<std::string> untrusted_project_args(const std::filesystem::path& working_folder);

// The sentence of a turn Codex would run with a project layer in force, from the answer to the
// layers request; nothing when every project layer is disabled.
[[nodiscard]] std::optional<std::string> project_layer_problem(const ampora::json::Value& config_read_result);

// A TOML basic string holding `text` (invalid UTF-8 already replaced).
[[nodiscard]] std::string toml_string(std::string_view text);

}

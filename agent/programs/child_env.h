// The environment of every agent child, and the Anthropic key handed to Claude Code over an
// inherited socket instead of its command line or environment.
#pragma once

#include "agent/programs/child_command.h"
#include "agent/programs/harness.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace pellam_agent::process {

// The host's variables every child keeps when the host has them.
extern const std::array<std::string_view, 20> base_variables;
// The variables Claude Code needs to reach its model provider (with "VERTEX_REGION_<name>").
extern const std::array<std::string_view, 111> provider_variables;
// Passed unchanged to one-shot Codex commands.
extern const std::array<std::string_view, 6> codex_pass_through;

// The descriptor number under which a Claude Code child reads its key.
constexpr int anthropic_key_descriptor = 3;

[[nodiscard]] bool is_base_variable(std::string_view name);
[[nodiscard]] bool is_provider_variable(std::string_view name);

// The environment for a child of `program` started from an emptied one: the kept variables of
// `host`, PATH, and for Claude Code its fixed settings.
[[nodiscard]] EnvList child_env(Harness program, std::string_view path, const EnvList& host);

// Empties the command's environment and fills it for a one-shot call of `program`; a caller that
// knows the discovered PATH sets it afterwards.
void configure_text_cli(Command& command, Harness program, const EnvList& host);

// Where the Anthropic key of a Claude Code child comes from.
enum class KeyOrigin {
    // Saved in the keychain: any provider credential of the host's environment is taken out so
    // none competes with it.
    Saved,
    // The host's ANTHROPIC_API_KEY: only that variable is taken out, the provider settings stay.
    Environment,
};

// Prepares a Claude Code command to read `key` and a line end from an inherited socket, so that
// the key is in no environment a command of the turn could print or read from /proc.
[[nodiscard]] ampora::Result<void> use_anthropic_key(
    Command& command, std::string_view key, KeyOrigin origin = KeyOrigin::Saved);

// The string members of a Claude settings "env" object whose names are provider variables.
[[nodiscard]] std::map<std::string, std::string> settings_env_selection(const ampora::json::Value& object);

}

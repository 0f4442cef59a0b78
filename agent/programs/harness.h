// Which agent program runs a turn, with its JSON form and display name.
#pragma once

#include "platform/json/json.h"

#include <string_view>

namespace pellam_agent {

enum class Harness : uint8_t { Claude = 0, Codex = 1 };

// "claude" or "codex", also the command looked up on the PATH.
[[nodiscard]] constexpr std::string_view harness_json(Harness harness)
{
    return harness == Harness::Claude ? "claude" : "codex";
}
// Exactly "claude" or "codex"; anything else is an unknown-variant error naming both.
[[nodiscard]] ampora::Result<Harness> harness_from_json(const ampora::json::Value& value);
// "Claude Code" or "Codex".
[[nodiscard]] constexpr std::string_view harness_display_name(Harness harness)
{
    return harness == Harness::Claude ? "Claude Code" : "Codex";
}

}

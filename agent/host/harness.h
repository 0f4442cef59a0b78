// Which outside agent program runs a turn, and the names it goes by.
#pragma once

#include <string_view>

namespace pellam_agent {

enum class Harness { Claude, Codex };

// The JSON name ("claude", "codex"), which is also the command looked up on the PATH.
constexpr std::string_view harness_name(Harness harness) { return harness == Harness::Claude ? "claude" : "codex"; }

// How messages to the person name the program.
constexpr std::string_view display_name(Harness harness)
{
    return harness == Harness::Claude ? "Claude Code" : "Codex";
}

}

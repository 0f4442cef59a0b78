// Claude Code refuses to start a turn with sandboxed commands when the device lacks what its
// sandbox needs, and says so only on its standard error, which a turn with a key does not keep.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::claude {

// The sentence the person sees for a line of Claude Code's standard error that reports the sandbox
// unavailable: what is missing, of the tools the sandbox needs, and what to install. Built from
// our own words only, so nothing the program printed (a secret included) reaches it.
[[nodiscard]] std::optional<std::string> sandbox_problem(std::string_view error_line);

}

// Reading the version an agent program reports, and whether the host can drive that version.
#pragma once

#include "agent/programs/harness.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::discover {

using Version = std::array<uint64_t, 3>;

// The first word of `text` made of three unsigned decimal numbers joined by ".".
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// What stops the host from driving the program that printed `version_line`, or nothing. A Codex
// of the right version is still refused when `codex_admin_problem` names device settings.
[[nodiscard]] std::optional<std::string> too_old(Harness program, std::string_view version_line,
    const std::function<std::optional<std::string>()>& codex_admin_problem);

}

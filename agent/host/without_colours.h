// Terminal colour sequences taken out of a program's error line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::run {

// Drops every ESC, and with ESC "[" the sequence up to its first ASCII letter; trims white space.
[[nodiscard]] std::string without_colours(std::string_view text);

// The detail of an ended run from its error tail: the last non-blank line without colours, at
// most 500 characters; nothing when every line is blank.
[[nodiscard]] std::optional<std::string> detail_from_error_tail(std::string_view tail);

}

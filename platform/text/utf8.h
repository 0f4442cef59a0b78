// UTF-8 checks and decoding for names and texts read from disk.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::utf8 {

// Decodes the code point at `position` and moves past it. An invalid sequence gives nothing and
// moves past its maximal invalid subpart, the unit that one replacement character stands for.
[[nodiscard]] std::optional<char32_t> next(std::string_view text, size_t& position);

[[nodiscard]] bool valid(std::string_view text);

// The text with every invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string lossy(std::string_view text);

// The leading part of valid text that holds at most `count` code points.
[[nodiscard]] std::string_view first_code_points(std::string_view text, size_t count);

}

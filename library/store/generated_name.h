// File names made from item titles, and the numbered variants that make them unique.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon_lib::library::store {

// The title with unsafe characters replaced by "-", trimmed, without leading dots and ending in
// "." and the extension (lower case, without the dot) unless it already does in any ASCII case.
[[nodiscard]] ampora::Result<std::string> generated_name(std::string_view title, std::string_view extension);

// "<stem> (<n>).<extension>", keeping the two-part extensions "univer.json" and "d3.js" whole;
// a name without an extension takes "txt". "Invalid filename" when no stem is left.
[[nodiscard]] ampora::Result<std::string> numbered_name(std::string_view name, uint64_t n);

}

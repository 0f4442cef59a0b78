// The name a damaged file is kept under beside the one that replaces it.
#pragma once

#include <string>
#include <string_view>

namespace quillon_lib::library::files {

// "<stem>.damaged-<UTC time with milliseconds>.json", the time's colons as hyphens.
[[nodiscard]] std::string damaged_name(std::string_view stem);
// The same with another word than "damaged", for a copy kept for another reason.
[[nodiscard]] std::string kept_name(std::string_view stem, std::string_view why);
// Whether `name` is one damaged_name gave for `stem`.
[[nodiscard]] bool damaged_name_of(std::string_view name, std::string_view stem);

}

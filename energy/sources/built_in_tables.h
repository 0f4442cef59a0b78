// The three supplemental tables compiled into the program, and the one way their CSV text is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

// Norway's weekly reservoir series, the 1991–2020 climate normals, the UK fuel purchase prices.
[[nodiscard]] std::string_view nve_reservoir_table();
[[nodiscard]] std::string_view pecd_normals_table();
[[nodiscard]] std::string_view desnz_fuel_table();

namespace csv {

// Lines split at line feeds (one carriage return before a line feed dropped), fields at commas.
[[nodiscard]] std::vector<std::string_view> lines(std::string_view text);
[[nodiscard]] std::vector<std::string_view> fields(std::string_view line);

// A decimal floating-point field; none when it is not one.
[[nodiscard]] std::optional<double> number(std::string_view field);
// An unsigned decimal count with an optional leading "+"; none when it is not one.
[[nodiscard]] std::optional<uint64_t> count(std::string_view field);

}

}

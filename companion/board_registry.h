// The zones, countries and borders a market board has a cell for, in the board's order.
#pragma once

#include <span>
#include <string_view>

namespace ampora::companion {

struct BoardCountry {
    std::string_view code;
    std::string_view name;
};

struct BoardBorder {
    std::string_view from;
    std::string_view to;
};

// The 42 registered bidding zones (the same list the day mode asks for).
[[nodiscard]] std::span<const std::string_view> board_zones();
// Countries with a market zone first, then the countries the board frames without one.
[[nodiscard]] std::span<const BoardCountry> board_countries();
// Interconnected zone pairs; a flow is positive towards `to`.
[[nodiscard]] std::span<const BoardBorder> board_borders();

}

// The market board's bidding zones, countries and borders, read once from the registry file built into
// the program and its companion (energy/sources/data/board_registry.json, which the page's board layout
// reads too). Every list keeps the file's order.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace quillon_lib::energy_snapshot::generation {

struct ZoneCode {
    std::string_view zone;
    // The zone's EIC area code, as the ENTSO-E API guide lists it.
    std::string_view eic;
    // The countries the zone serves ("DE" and "LU" for "DE-LU").
    std::span<const std::string_view> countries;
};

struct BoardCountry {
    std::string_view code;
    std::string_view name;
};

struct BoardBorder {
    std::string_view from;
    std::string_view to;
};

// Where the registry's zones, countries and borders come from, as the file says.
struct RegistrySources {
    std::string_view zones;
    std::string_view countries;
    std::string_view borders;
};

// The 42 registered bidding zones.
[[nodiscard]] std::span<const ZoneCode> zone_codes();
// The same zones' codes only.
[[nodiscard]] std::span<const std::string_view> board_zones();
[[nodiscard]] std::optional<std::string_view> eic_of(std::string_view zone);
// Countries with a market zone first, then the countries the board frames without one.
[[nodiscard]] std::span<const BoardCountry> board_countries();
// The countries that some registered zone serves.
[[nodiscard]] std::span<const std::string_view> zone_countries();
// Interconnected zone pairs; a flow is positive towards `to`.
[[nodiscard]] std::span<const BoardBorder> board_borders();
[[nodiscard]] const RegistrySources& registry_sources();

}

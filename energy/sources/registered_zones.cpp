// The registered bidding zones of each country.
#include "energy/sources/registered_zones.h"

#include <array>

namespace quillon_lib::energy_snapshot::generation {

namespace {

constexpr std::array<std::string_view, 1> zones_de_lu = { "DE-LU" };
constexpr std::array<std::string_view, 2> zones_dk = { "DK1", "DK2" };
constexpr std::array<std::string_view, 7> zones_it
    = { "IT-NORTH", "IT-CNORTH", "IT-CSOUTH", "IT-SOUTH", "IT-Calabria", "IT-Sardinia", "IT-Sicily" };
constexpr std::array<std::string_view, 5> zones_no = { "NO1", "NO2", "NO3", "NO4", "NO5" };
constexpr std::array<std::string_view, 4> zones_se = { "SE1", "SE2", "SE3", "SE4" };
constexpr std::array<std::string_view, 2> zones_ua = { "UA-BEI", "UA-IPS" };
// Countries whose one zone carries the country's own code.
constexpr std::array<std::string_view, 21> single_zone_countries = { "AT", "BE", "BG", "CH", "CZ", "EE", "ES", "FI",
    "FR", "GR", "HR", "HU", "LT", "LV", "NL", "PL", "PT", "RO", "RS", "SI", "SK" };

}

std::span<const std::string_view> registered_zones(std::string_view code)
{
    if (code == "DE" || code == "LU")
        return zones_de_lu;
    if (code == "DK")
        return zones_dk;
    if (code == "IT")
        return zones_it;
    if (code == "NO")
        return zones_no;
    if (code == "SE")
        return zones_se;
    if (code == "UA")
        return zones_ua;
    for (const auto& single : single_zone_countries) {
        if (code == single)
            return { &single, 1 };
    }
    return {};
}

}

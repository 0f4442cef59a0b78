// Board registry. Zones: the ENTSO-E bidding zones the day mode asks for. Countries: ISO 3166-1 alpha-2
// codes and English short names (XK as the user-assigned code ENTSO-E and the EU use for Kosovo).
// Borders: the bidding-zone borders for which the ENTSO-E Transparency Platform publishes cross-border
// physical flows (12.1.G) between two of these zones; borders to countries without a zone are left out.
#include "companion/board_registry.h"

#include "companion/zone_codes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ampora::companion {

namespace {

constexpr std::array<BoardCountry, 44> country_table { {
    { "AT", "Austria" },
    { "BE", "Belgium" },
    { "BG", "Bulgaria" },
    { "CH", "Switzerland" },
    { "CZ", "Czechia" },
    { "DE", "Germany" },
    { "DK", "Denmark" },
    { "EE", "Estonia" },
    { "ES", "Spain" },
    { "FI", "Finland" },
    { "FR", "France" },
    { "GR", "Greece" },
    { "HR", "Croatia" },
    { "HU", "Hungary" },
    { "IT", "Italy" },
    { "LT", "Lithuania" },
    { "LU", "Luxembourg" },
    { "LV", "Latvia" },
    { "NL", "Netherlands" },
    { "NO", "Norway" },
    { "PL", "Poland" },
    { "PT", "Portugal" },
    { "RO", "Romania" },
    { "RS", "Serbia" },
    { "SE", "Sweden" },
    { "SI", "Slovenia" },
    { "SK", "Slovakia" },
    { "UA", "Ukraine" },
    { "AL", "Albania" },
    { "BA", "Bosnia and Herzegovina" },
    { "BY", "Belarus" },
    { "CY", "Cyprus" },
    { "GB", "United Kingdom" },
    { "GE", "Georgia" },
    { "IE", "Ireland" },
    { "IS", "Iceland" },
    { "LI", "Liechtenstein" },
    { "MD", "Moldova" },
    { "ME", "Montenegro" },
    { "MK", "North Macedonia" },
    { "MT", "Malta" },
    { "RU", "Russia" },
    { "TR", "Türkiye" },
    { "XK", "Kosovo" },
} };

constexpr auto border_table = std::to_array<BoardBorder>({
    { "AT", "CH" },
    { "AT", "CZ" },
    { "AT", "DE-LU" },
    { "AT", "HU" },
    { "AT", "IT-NORTH" },
    { "AT", "SI" },
    { "BE", "DE-LU" },
    { "BE", "FR" },
    { "BE", "NL" },
    { "BG", "GR" },
    { "BG", "RO" },
    { "BG", "RS" },
    { "CH", "DE-LU" },
    { "CH", "FR" },
    { "CH", "IT-NORTH" },
    { "CZ", "DE-LU" },
    { "CZ", "PL" },
    { "CZ", "SK" },
    { "DE-LU", "DK1" },
    { "DE-LU", "DK2" },
    { "DE-LU", "FR" },
    { "DE-LU", "NL" },
    { "DE-LU", "NO2" },
    { "DE-LU", "PL" },
    { "DE-LU", "SE4" },
    { "DK1", "DK2" },
    { "DK1", "NL" },
    { "DK1", "NO2" },
    { "DK1", "SE3" },
    { "DK2", "SE4" },
    { "EE", "FI" },
    { "EE", "LV" },
    { "ES", "FR" },
    { "ES", "PT" },
    { "FI", "NO4" },
    { "FI", "SE1" },
    { "FI", "SE3" },
    { "FR", "IT-NORTH" },
    { "GR", "IT-SOUTH" },
    { "HR", "HU" },
    { "HR", "RS" },
    { "HR", "SI" },
    { "HU", "RO" },
    { "HU", "RS" },
    { "HU", "SK" },
    { "HU", "UA-BEI" },
    { "IT-CNORTH", "IT-CSOUTH" },
    { "IT-CNORTH", "IT-NORTH" },
    { "IT-CNORTH", "IT-Sardinia" },
    { "IT-CSOUTH", "IT-Sardinia" },
    { "IT-CSOUTH", "IT-SOUTH" },
    { "IT-Calabria", "IT-SOUTH" },
    { "IT-Calabria", "IT-Sicily" },
    { "IT-NORTH", "SI" },
    { "LT", "LV" },
    { "LT", "PL" },
    { "LT", "SE4" },
    { "NL", "NO2" },
    { "NO1", "NO2" },
    { "NO1", "NO3" },
    { "NO1", "NO5" },
    { "NO1", "SE3" },
    { "NO2", "NO5" },
    { "NO3", "NO4" },
    { "NO3", "NO5" },
    { "NO3", "SE2" },
    { "NO4", "SE1" },
    { "NO4", "SE2" },
    { "PL", "SE4" },
    { "PL", "SK" },
    { "PL", "UA-IPS" },
    { "RO", "RS" },
    { "RO", "UA-IPS" },
    { "SE1", "SE2" },
    { "SE2", "SE3" },
    { "SE3", "SE4" },
    { "SK", "UA-BEI" },
});

}

std::span<const std::string_view> board_zones()
{
    static const std::vector<std::string_view> zones = [] {
        std::vector<std::string_view> list;
        for (const auto& code : zone_codes()) {
            list.push_back(code.zone);
        }
        return list;
    }();
    return zones;
}

std::span<const BoardCountry> board_countries() { return country_table; }

std::span<const BoardBorder> board_borders() { return border_table; }

}

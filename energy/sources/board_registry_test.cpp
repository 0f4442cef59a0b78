#include "energy/sources/board_registry.h"

#include "energy/sources/registered_zones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace quillon_lib::energy_snapshot::generation {
namespace {

bool has(std::span<const std::string_view> list, std::string_view code)
{
    return std::ranges::find(list, code) != list.end();
}

TEST(BoardRegistry, HoldsTheBoardsZonesCountriesAndBorders)
{
    EXPECT_EQ(zone_codes().size(), 42u);
    EXPECT_EQ(board_zones().size(), 42u);
    EXPECT_EQ(board_countries().size(), 44u);
    EXPECT_EQ(zone_countries().size(), 28u);
    EXPECT_EQ(board_borders().size(), 77u);
    EXPECT_EQ(board_zones().front(), "AT");
    EXPECT_EQ(board_zones().back(), "UA-IPS");
    EXPECT_EQ(eic_of("DE-LU"), "10Y1001A1001A82H");
    EXPECT_EQ(eic_of("IT-Calabria"), "10Y1001C--00096J");
    EXPECT_FALSE(eic_of("GB").has_value());
    EXPECT_FALSE(registry_sources().zones.empty());
    EXPECT_FALSE(registry_sources().countries.empty());
    EXPECT_FALSE(registry_sources().borders.empty());
}

TEST(BoardRegistry, ListsAgreeWithEachOther)
{
    std::set<std::string_view> eics;
    std::set<std::string_view> codes;
    std::set<std::string_view> countries;
    for (const auto& country : board_countries()) {
        EXPECT_TRUE(countries.insert(country.code).second) << country.code;
    }
    for (const auto& zone : zone_codes()) {
        EXPECT_TRUE(codes.insert(zone.zone).second) << zone.zone;
        EXPECT_EQ(zone.eic.size(), 16u) << zone.zone;
        EXPECT_TRUE(eics.insert(zone.eic).second) << zone.zone;
        ASSERT_FALSE(zone.countries.empty()) << zone.zone;
        for (const auto country : zone.countries) {
            EXPECT_TRUE(countries.contains(country)) << zone.zone;
            // Each country's zones are what the program's figures count as its zones.
            EXPECT_TRUE(has(registered_zones(country), zone.zone)) << country;
        }
    }
    // Countries with a zone come first, in the registry's order.
    for (size_t at = 0; at < zone_countries().size(); ++at) {
        EXPECT_EQ(zone_countries()[at], board_countries()[at].code);
        EXPECT_FALSE(registered_zones(zone_countries()[at]).empty());
    }
    for (size_t at = zone_countries().size(); at < board_countries().size(); ++at) {
        EXPECT_TRUE(registered_zones(board_countries()[at].code).empty()) << board_countries()[at].code;
    }
    std::set<std::pair<std::string_view, std::string_view>> pairs;
    for (const auto& border : board_borders()) {
        EXPECT_TRUE(codes.contains(border.from)) << border.from;
        EXPECT_TRUE(codes.contains(border.to)) << border.to;
        EXPECT_NE(border.from, border.to);
        EXPECT_TRUE(pairs.insert(std::minmax(border.from, border.to)).second) << border.from << "--" << border.to;
    }
}

}
}

/*
 * Pins the built-in zone list through its public lookups: its length and both ends, byte-for-byte
 * matching of codes, and the two texts the JSON reader refuses with.
 */
#include "energy/sources/zenthal_zone.h"

#include <gtest/gtest.h>

using quillon_lib::zenthal::Zone;
namespace json = ampora::json;

TEST(ZenthalZone, OnlyTheFortyOneBuiltInCodesByteForByte)
{
    EXPECT_EQ(quillon_lib::zenthal::zone_codes().size(), 41u);
    EXPECT_EQ(quillon_lib::zenthal::zone_codes().front(), "AT");
    EXPECT_EQ(quillon_lib::zenthal::zone_codes().back(), "UA-IPS");
    for (std::string_view code : { "DE-LU", "IT-Sardinia", "NO5", "SE4" })
        EXPECT_EQ(Zone::from_code(code)->code(), code);
    // Near misses: another letter case, a bare country prefix, a name the list lacks, the empty
    // string and a trailing space each find nothing.
    for (std::string_view code : { "de-lu", "DE", "IT-Calabria", "IT-SARDINIA", "", "NO5 " })
        EXPECT_FALSE(Zone::from_code(code)) << code;
    EXPECT_EQ(Zone::from_code("DE-LU")->country(), "DE");
    EXPECT_EQ(Zone::from_code("DK1")->country(), "DK");
    EXPECT_EQ(Zone::default_zone().code(), "NO5");
}

TEST(ZenthalZone, TheJsonReaderNamesWhatItRefuses)
{
    EXPECT_EQ(Zone::read(json::Value("SE3"))->code(), "SE3");
    EXPECT_EQ(Zone::read(json::Value("IT-Calabria")).error().message, "Choose a supported zenthal bidding zone.");
    EXPECT_EQ(Zone::read(json::Value(5)).error().message, "invalid type: integer `5`, expected a string");
}

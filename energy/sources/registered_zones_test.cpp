#include "energy/sources/registered_zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot::generation {
namespace {

std::vector<std::string> zones_of(std::string_view code)
{
    auto zones = registered_zones(code);
    return { zones.begin(), zones.end() };
}

TEST(RegisteredZones, CountriesGiveTheirZones)
{
    using Zones = std::vector<std::string>;
    EXPECT_EQ(zones_of("DE"), Zones { "DE-LU" });
    EXPECT_EQ(zones_of("LU"), Zones { "DE-LU" });
    EXPECT_EQ(zones_of("NO"), (Zones { "NO1", "NO2", "NO3", "NO4", "NO5" }));
    EXPECT_EQ(zones_of("IT").size(), 7u);
    EXPECT_EQ(zones_of("IT")[4], "IT-Calabria");
    EXPECT_EQ(zones_of("SK"), Zones { "SK" });
    for (std::string_view none : { "GB", "IE", "MT", "TR", "de", "DEU", "" })
        EXPECT_TRUE(zones_of(none).empty()) << none;
}

}
}

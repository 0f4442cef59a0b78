// Tests that the national services and credit sites of the source table take the build's values and the
// environment's overrides.
#include "energy/sources/national_addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

TEST(NationalAddresses, EveryServiceOfTheTableHasTheBuildsAddress)
{
    const NationalAddresses addresses = national_addresses();
    EXPECT_EQ(addresses,
        (NationalAddresses { { "elexon", "https://data.elexon.co.uk" }, { "elia", "https://opendata.elia.be" },
            { "energinet", "https://api.energidataservice.dk" }, { "fingrid", "https://data.fingrid.fi" },
            { "nve", "https://biapi.nve.no" } }));
    testing::NationalAt at("http://127.0.0.1:9");
    EXPECT_EQ(national_address("nve"), "http://127.0.0.1:9");
    EXPECT_EQ(testing::every_service_at("x").size(), addresses.size());
}

TEST(NationalAddresses, TheEnvironmentOverridesAServiceAndASiteAndAnUnusableOneIsNamed)
{
    // Read once per process, so in a fresh one with the variables set before the first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("AMPORA_ELIA_API_BASE", "http://127.0.0.1:9", 1);
            ::setenv("AMPORA_NVE_API_BASE", "https://biapi.example.test/", 1);
            ::setenv("AMPORA_FINGRID_SITE", "fingrid.example.test", 1);
            auto checked = load_national_addresses();
            bool all = national_address("elia") == "http://127.0.0.1:9"
                && national_address("nve") == "https://biapi.nve.no" && fingrid_site() == "fingrid.example.test"
                && energinet_site() == "energidataservice.dk" && !checked
                && checked.error().message
                    == "AMPORA_NVE_API_BASE https://biapi.example.test/ cannot be used: the address must not end in a "
                       "slash.";
            std::exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NationalAddresses, AServiceTheTableDoesNotNameStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)national_address("elias"), "The source table names no national service \"elias\".");
    EXPECT_DEATH((void)credit_site("eliaSite"), "The source table names no credit site \"eliaSite\".");
}

}
}

// What the program passes on to the companion it starts.
#include "energy/sources/companion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

TEST(Companion, TheDayRunBoundsSetOnTheProgramReachTheCompanion)
{
    // Read once per process, so in a fresh one with the variables set before the first use.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("AMPORA_ENTSOE_REQUEST_SECONDS", "2", 1);
            ::setenv("AMPORA_ENTSOE_RUN_SECONDS", "5", 1);
            ::setenv("AMPORA_ENTSOE_API_BASE", "http://127.0.0.1:9/api", 1);
            ::unsetenv("ENTSOE_API_KEY");
            const auto& passed = quillon_lib::energy_snapshot::companion_environment();
            bool all = true;
            for (const char* wanted : { "AMPORA_ENTSOE_REQUEST_SECONDS=2", "AMPORA_ENTSOE_RUN_SECONDS=5",
                     "AMPORA_ENTSOE_API_BASE=http://127.0.0.1:9/api" })
                all = all && std::ranges::find(passed, wanted) != passed.end();
            std::exit(all && passed.size() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Tests of day windows against the system's time-zone database.
#include "energy/sources/utc_bounds.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono_literals;

TEST(UtcBounds, WindowsFollowTheZonesClocks)
{
    struct Case {
        std::chrono::year_month_day date;
        std::string zone;
        std::chrono::sys_seconds start;
        std::chrono::hours length;
    };
    std::vector<Case> cases = {
        { 2025y / 3 / 30, "Europe/London", std::chrono::sys_days(2025y / 3 / 30), 23h },
        { 2025y / 10 / 26, "Europe/London", std::chrono::sys_days(2025y / 10 / 25) + 23h, 25h },
        { 2025y / 7 / 1, "Europe/London", std::chrono::sys_days(2025y / 6 / 30) + 23h, 24h },
        { 2025y / 3 / 30, "UTC", std::chrono::sys_days(2025y / 3 / 30), 24h },
        // Midnight itself is skipped here: the offset before the change places it an hour on.
        { 2018y / 11 / 4, "America/Sao_Paulo", std::chrono::sys_days(2018y / 11 / 4) + 3h, 23h },
    };
    for (const auto& c : cases) {
        auto bounds = utc_bounds(c.date, c.zone);
        ASSERT_TRUE(bounds) << bounds.error().message;
        EXPECT_EQ(bounds->first, c.start) << c.zone;
        EXPECT_EQ(bounds->second - bounds->first, c.length) << c.zone;
    }
}

TEST(UtcBounds, UnknownZonesAndDatesAreRefused)
{
    auto unknown = utc_bounds(2025y / 1 / 1, "Mars/Olympus");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().message.find("Mars/Olympus"), std::string::npos);
    EXPECT_FALSE(utc_bounds(2025y / 2 / 30, "UTC"));
}

}
}

// Hourly values need every native interval; Brussels market days last 23, 24 or 25 hours.
#include "companion/hourly.h"

#include <gtest/gtest.h>

namespace ampora::companion {
namespace {

using namespace std::chrono_literals;

std::chrono::sys_days day_of(int year, unsigned month, unsigned day)
{
    return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day));
}

TEST(Hourly, AnHourNeedsAllItsNativeIntervals)
{
    const Minutes start { day_of(2026, 3, 1) };
    const std::vector<Interval> intervals {
        { start, 15min, 10 },
        { start + 15min, 15min, 20 },
        { start + 30min, 15min, 30 },
        { start + 45min, 15min, 40 },
        { start + 60min, 15min, 50 }, // the second hour lacks three quarters
        { start + 120min, 60min, 7 },
    };
    const auto hourly = hourly_means(intervals);
    // The first and third hours remain; the second has only 15 of its 60 minutes covered.
    ASSERT_EQ(hourly.size(), 2U);
    // Equal quarters, so the plain mean: (10 + 20 + 30 + 40) / 4.
    EXPECT_DOUBLE_EQ(hourly.at(Hour(day_of(2026, 3, 1))), 25);
    EXPECT_DOUBLE_EQ(hourly.at(Hour(day_of(2026, 3, 1)) + 2h), 7);
}

TEST(Hourly, MarketDaysFollowBrusselsTime)
{
    struct Case {
        std::chrono::sys_days day;
        int hours;
        std::chrono::hours begins_before_utc_midnight;
    };
    // Both clock changes and an ordinary day on either side of them: the start shows the offset in
    // force at midnight, the length shows whether it changed during the day.
    const Case cases[] {
        { day_of(2026, 3, 29), 23, 1h }, // summer time starts
        { day_of(2026, 6, 15), 24, 2h },
        { day_of(2026, 10, 25), 25, 2h }, // summer time ends
        { day_of(2026, 1, 15), 24, 1h },
    };
    for (const auto& c : cases) {
        const auto window = market_day_window(c.day);
        EXPECT_EQ(window.hours(), c.hours);
        EXPECT_EQ(window.begin, Hour(c.day) - c.begins_before_utc_midnight);
    }
    // A UTC day keeps its 24 hours even on the date when the Brussels day has 23.
    EXPECT_EQ(utc_day_window(day_of(2026, 3, 29)).hours(), 24);
}

TEST(Hourly, MeansOnlyOverCompleteWindows)
{
    Hourly values;
    // The 25-hour day is used so that a mean wrongly taken over 24 hours would show.
    const auto window = market_day_window(day_of(2026, 10, 25));
    for (auto hour = window.begin; hour < window.end; hour += 1h) {
        values[hour] = 10;
    }
    values[window.begin] = 35;
    ASSERT_TRUE(complete_mean(values, window));
    // 24 hours of 10 and one of 35 make 275, and 275 / 25 is 11.
    EXPECT_DOUBLE_EQ(*complete_mean(values, window), 11);
    // One gap is enough to lose the mean, while the count still reports the 24 hours that are
    // left.
    values.erase(window.begin + 3h);
    EXPECT_FALSE(complete_mean(values, window));
    EXPECT_EQ(hours_present(values, window), 24);
}

}
}

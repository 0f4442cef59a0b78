// The range of each capture figure, and impossible figures leaving a capture with a word in their feed's note.
#include "energy/snapshot/metric_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillon_lib::energy_snapshot {
namespace {

TEST(MetricRanges, EachMetricTakesOnlyItsValues)
{
    struct Case {
        const char* key;
        double value;
        bool possible;
    };
    const double infinite = std::numeric_limits<double>::infinity();
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "storageFill", 0, true },
        { "storageFill", 100, true },
        { "storageFill", -78.42, false },
        { "storageFill", 100.5, false },
        { "lngFill", 55, true },
        { "lngFill", 101, false },
        { "storageVolume", -1, false },
        { "storageCapacity", -0.5, false },
        { "lngInventory", 0, true },
        { "injection", -3, false },
        { "withdrawal", 12, true },
        { "lngSendOut", -1, false },
        { "demand", -180.5, false },
        { "demand", 180.5, true },
        { "demandObservedHours", -2, false },
        { "gasGeneration", -1, false },
        { "weeklyGeneration", 0, true },
        { "weeklyGeneration", -10, false },
        { "renewablesShare", 130, true },
        { "renewablesShare", -1, false },
        // Prices may be negative; every figure must be finite.
        { "price", -50, true },
        { "price", infinite, false },
        { "demand", not_a_number, false },
        { "storageFill", -infinite, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(!impossible(c.key, c.value), c.possible) << c.key << " " << c.value;
    EXPECT_EQ(impossible("storageFill", -78.42), "a fill lies between 0 and 100 %");
    EXPECT_EQ(impossible("price", not_a_number), "it is not a finite number");
}

TEST(MetricRanges, ImpossibleFiguresLeaveAndTheirFeedSaysWhy)
{
    std::vector<Country> countries(2);
    countries[0].code = "AT";
    countries[0].metrics = { { "storageFill", "Gas storage fill", -78.42, "%", "storage" },
        { "storageVolume", "Gas in storage", 70, "TWh", "storage" },
        { "demand", "Electricity demand", -180.5, "GWh", "electricity" } };
    countries[1].code = "FR";
    countries[1].metrics = { { "price", "Day-ahead electricity price", -12, "€/MWh", "prices" } };
    std::vector<FeedResult> results {
        { .outcome = FeedOutcome::Reported,
            .key = "storage",
            .status = FeedStatus::Available,
            .detail = "2 countries" },
        { .outcome = FeedOutcome::Reported, .key = "electricity", .status = FeedStatus::Available, .detail = "1" },
        { .outcome = FeedOutcome::Reported, .key = "prices", .status = FeedStatus::Available, .detail = "1" },
    };
    drop_impossible_figures(countries, results);
    ASSERT_EQ(countries[0].metrics.size(), 1U);
    EXPECT_EQ(countries[0].metrics[0].key, "storageVolume");
    ASSERT_EQ(countries[1].metrics.size(), 1U);
    EXPECT_EQ(
        results[0].detail, "2 countries Dropped Gas storage fill -78.42 % for AT: a fill lies between 0 and 100 %.");
    EXPECT_EQ(results[0].status, FeedStatus::Partial);
    EXPECT_EQ(results[0].outcome, FeedOutcome::Reported);
    // The only demand figure was impossible: the feed reported nothing it keeps.
    EXPECT_EQ(results[1].detail, "1 Dropped Electricity demand -180.5 GWh for AT: demand cannot be negative.");
    EXPECT_EQ(results[1].status, FeedStatus::Unavailable);
    EXPECT_EQ(results[1].outcome, FeedOutcome::NoData);
    EXPECT_EQ(results[2].detail, "1");
    EXPECT_EQ(results[2].status, FeedStatus::Available);
}

}
}

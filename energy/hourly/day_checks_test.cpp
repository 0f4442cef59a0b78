// Which boards hold a reported hour, and which days may still gain hours.
#include "energy/hourly/extract.h"
#include "energy/hourly/store.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using ampora::json::Value;

// Two table-driven tests cover the questions asked about a day: whether a board reports at least
// one hour for it, and whether it may still gain hours. Each row is one board or one day with its
// expected answer, and the row's name or day is printed on failure. Time comes from a manual
// clock, so the results don't depend on when the tests run.
TEST(HourlyChecks, ReportedHourNeedsOneNumberInAZoneOfTheDay)
{
    Value load_zone = Value::parse(R"({"code":"FR","loadMw":[null,51000.5]})");
    Value wind_zone = Value::parse(R"({"code":"DK1","loadMw":[null],"generationMw":{"wind":[null,812]}})");
    // The 5 under tidal must not count, because tidal is not one of the known generation groups.
    Value empty_zone = Value::parse(R"({"code":"NL","loadMw":[null],"generationMw":{"wind":[null],"tidal":[5]}})");
    auto board = [](Value zones, Value day = "2026-03-04", Value sample = false) {
        return Value { { "day", std::move(day) }, { "sample", std::move(sample) }, { "zones", std::move(zones) } };
    };
    struct Case {
        const char* name;
        Value board;
        bool reported;
    };
    // Apart from the last row, the failing rows change one thing about a board, so a wrong result
    // points at a single check.
    const Case cases[] = {
        { "load", board(Value::array({ empty_zone, load_zone })), true },
        { "generation", board(Value::array({ wind_zone })), true },
        { "only nulls and unknown fuels", board(Value::array({ empty_zone })), false },
        { "no zones", board(Value::array()), false },
        { "zones not an array", board(Value::object()), false },
        { "another day", board(Value::array({ load_zone }), "2026-03-03"), false },
        { "day not text", board(Value::array({ load_zone }), 20260304), false },
        { "sample", board(Value::array({ load_zone }), "2026-03-04", true), false },
        { "not an object", Value::array({ load_zone }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillon_lib::energy_hourly::has_reported_hour(c.board, "2026-03-04"), c.reported) << c.name;
}

TEST(HourlyChecks, DayIsIncompleteFromTodayOrAfterThePublishersLatest)
{
    ampora::ManualClock clock;
    // The last hour of 5 March, so that day still counts as today.
    clock.set(std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 5 } + std::chrono::hours { 23 });
    struct Case {
        const char* day;
        std::optional<std::string_view> latest;
        bool incomplete;
    };
    // Without a latest day the clock decides; with one, 4 March is incomplete after a latest of 3
    // March, but complete once the latest is 4 March.
    const Case cases[] = {
        { "2026-03-04", std::nullopt, false },
        { "2026-03-05", std::nullopt, true },
        { "2026-03-06", std::nullopt, true },
        { "2026-03-04", "2026-03-04", false },
        { "2026-03-04", "2026-03-03", true },
        { "2026-03-01", "2026-03-03", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillon_lib::energy_hourly::incomplete_day(c.day, c.latest, clock), c.incomplete) << c.day;
}

}

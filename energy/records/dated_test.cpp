/*
 * Checks the day validation, the figure reading and the feed notes through tables of inputs and
 * direct comparisons. The day cases run on a manual clock, so their results do not depend on the
 * date of the run. The figure cases pass through the JSON reader first, so `numeric` sees decoded
 * strings and real JSON types.
 */
#include "energy/records/dated.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::dated {
namespace {

namespace json = ampora::json;

TEST(Dated, RequestedDaysAreCheckedOnTheClock)
{
    ampora::ManualClock clock;
    // One second before midnight UTC, 17 December is still today and 18 December is already too
    // late.
    clock.set(ampora::utc::parse_rfc3339("2026-12-17T23:59:59Z").value());
    const std::string pattern = "Enter a calendar date as YYYY-MM-DD.";
    const std::string range = "The snapshot day must be a valid UTC date through today.";
    // An empty `error` means the day is accepted. Texts that do not parse expect `pattern`; those
    // that parse but are not canonical, or lie after today, expect `range`.
    struct Case {
        std::string_view text;
        std::string error;
    } cases[] = {
        { "2026-12-17", "" },
        { "2024-02-29", "" },
        { "2026-12-18", range },
        { "2026-1-05", range },
        { "2026-01-5", range },
        { "+2026-01-05", range },
        { "2024-02-30", pattern },
        { "yesterday", pattern },
        { "", pattern },
        { "2026-01-05 ", pattern },
    };
    for (const auto& c : cases) {
        auto day = validate_requested_day(c.text, clock);
        EXPECT_EQ(day ? std::string() : day.error().message, c.error) << c.text;
    }
}

TEST(Dated, NumericReadsNumbersAndBothNotations)
{
    // The escaped case wraps 12 in a no-break space and an em space, so trimming must cover more
    // than ASCII blanks.
    struct Case {
        std::string json;
        std::optional<double> figure;
    } cases[] = {
        { R"("1.234,5")", 1.2345 },
        { R"("1,5")", 1.5 },
        { R"(" 12 ")", 12.0 },
        { "\"\\u00a012\\u2003\"", 12.0 },
        { R"("1,234,567")", std::nullopt },
        { R"("1,234.5")", 1234.5 },
        { R"("-2e3")", -2000.0 },
        { R"("inf")", std::nullopt },
        { R"("NaN")", std::nullopt },
        { R"("")", std::nullopt },
        { R"("abc")", std::nullopt },
        { "null", std::nullopt },
        { "true", std::nullopt },
        { "[1]", std::nullopt },
        { "7", 7.0 },
        { "-3", -3.0 },
        { "2.5", 2.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numeric(json::read(c.json).value()), c.figure) << c.json;
}

TEST(Dated, ObservedNotesWhyAFeedCannotBeUsed)
{
    EXPECT_EQ(observed("2026-01-05", "2026-01-05", Sample::No), std::nullopt);
    // Passing `Sample::Yes` with an unreadable day pins the order of the checks: the day error is
    // reported, not the sample note.
    EXPECT_EQ(observed("2026-01-05", "soon", Sample::Yes),
        (FeedNote { "Invalid observation day: soon", std::nullopt, FeedOutcome::Error }));
    EXPECT_EQ(observed("2026-01-05", "2026-01-05", Sample::Yes),
        (FeedNote { "The source returned sample data.", "2026-01-05", FeedOutcome::Sample }));
    EXPECT_EQ(observed("2026-01-05", "2026-01-04", Sample::No),
        (FeedNote { "The source returned 2026-01-04. No readings were saved for 2026-01-05.", "2026-01-04",
            FeedOutcome::OtherDay }));
}

}
}

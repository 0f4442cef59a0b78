/*
 * Checks the day and timestamp helpers by writing known moments as text, reading text back and
 * comparing both with fixed expectations. The day tests cover the strict form and the limit of
 * today. The timestamp tests cover padding, cut fractions, moments before 1970 and offsets. Every
 * moment is a constant, so no result depends on the current time.
 */
#include "platform/time/utc.h"

#include <gtest/gtest.h>

using namespace ampora;
using namespace std::chrono;

TEST(UtcDay, ParsesOnlyRealDaysInTheExactForm)
{
    EXPECT_EQ(utc::format_day(*utc::parse_day("2024-02-29")), "2024-02-29");
    // Each entry breaks one rule: 29 February outside a leap year, month 13, a missing digit,
    // trailing text, a leading space, wrong separators, no text.
    const char* bad[] = { "2023-02-29", "2024-13-01", "2024-1-01", "2024-01-01T00", " 2024-01-01", "2024/01/01", "" };
    for (auto text : bad)
        EXPECT_FALSE(utc::parse_day(text)) << text;
}

TEST(UtcDay, RefusesDaysAfterToday)
{
    auto today = *utc::parse_day("2026-12-17");
    // Today itself is still accepted; only later days are refused.
    EXPECT_TRUE(utc::parse_day_not_after("2026-12-17", today));
    EXPECT_FALSE(utc::parse_day_not_after("2026-12-18", today));
}

TEST(Rfc3339, WritesAndReadsBack)
{
    auto moment = sys_days(2026y / 12 / 17) + 9h + 5min + 7s + 123456789ns;
    auto at = time_point_cast<system_clock::duration>(moment);
    EXPECT_EQ(utc::format_rfc3339(at), "2026-12-17T09:05:07Z");
    EXPECT_EQ(utc::format_rfc3339(at, 9), "2026-12-17T09:05:07.123456789Z");
    EXPECT_EQ(utc::format_rfc3339(at, 3), "2026-12-17T09:05:07.123Z");
    auto early = time_point_cast<system_clock::duration>(sys_days(1907y / 1 / 2) + 23h + 59min + 59s + 5ms);
    EXPECT_EQ(utc::format_rfc3339(early, 3), "1907-01-02T23:59:59.005Z");
    EXPECT_EQ(utc::format_day(sys_days(987y / 1 / 2)), "0987-01-02");
    // A five-digit year takes the other branch of format_day and is written in full.
    EXPECT_EQ(utc::format_day(sys_days(12026y / 1 / 2)), "12026-01-02");
    EXPECT_EQ(utc::format_rfc3339(sys_days(1969y / 12 / 31) + 0s, 3), "1969-12-31T00:00:00.000Z");
    EXPECT_EQ(*utc::parse_rfc3339("2026-12-17T09:05:07.123456789Z"), at);
    EXPECT_EQ(*utc::parse_rfc3339("2026-12-17T10:05:07.123456789+01:00"), at);
    EXPECT_FALSE(utc::parse_rfc3339("2026-12-17 09:05:07Z"));
    // Without "Z" or an offset the text has 19 characters, one too few.
    EXPECT_FALSE(utc::parse_rfc3339("2026-12-17T09:05:07"));
}

TEST(Rfc3339, WritesTheOffsetWithTheFewestExactFractionDigits)
{
    const sys_days day = year { 2025 } / 1 / 15;
    const auto at = day + hours(10) + minutes(11) + seconds(12);
    const std::pair<system_clock::time_point, std::string_view> cases[] = {
        { at, "2025-01-15T10:11:12+00:00" },
        { at + milliseconds(345), "2025-01-15T10:11:12.345+00:00" },
        { at + milliseconds(120), "2025-01-15T10:11:12.120+00:00" },
        { at + microseconds(1), "2025-01-15T10:11:12.000001+00:00" },
        { at + microseconds(345600), "2025-01-15T10:11:12.345600+00:00" },
        { at + nanoseconds(7), "2025-01-15T10:11:12.000000007+00:00" },
    };
    // Each text must also read back to the very same moment, which shows that no digit was lost.
    for (const auto& [moment, text] : cases) {
        EXPECT_EQ(utc::format_rfc3339_offset(moment), text);
        EXPECT_EQ(*utc::parse_rfc3339(text), moment) << text;
    }
}

// UTC days ("YYYY-MM-DD") and RFC 3339 timestamps.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <string>
#include <string_view>

namespace ampora::utc {

using Day = std::chrono::sys_days;

// Reads exactly "YYYY-MM-DD" (10 characters, a real calendar day); no other form is accepted.
[[nodiscard]] Result<Day> parse_day(std::string_view text);

// Like parse_day, and refuses a day after `today`.
[[nodiscard]] Result<Day> parse_day_not_after(std::string_view text, Day today);

[[nodiscard]] std::string format_day(Day day);

// The UTC day that contains a moment.
[[nodiscard]] Day day_of(std::chrono::system_clock::time_point moment);

// "2026-12-17T09:30:00Z", or with `fraction_digits` (1 to 9) of the second: "...:00.123Z".
[[nodiscard]] std::string format_rfc3339(std::chrono::system_clock::time_point moment, int fraction_digits = 0);

// "2026-12-17T09:30:00Z" with the fraction of the second in 0, 3, 6 or 9 digits, the fewest that
// keep it exact ("...:00.120Z", "...:00.000001Z").
[[nodiscard]] std::string format_rfc3339_exact(std::chrono::system_clock::time_point moment);

// The same with the offset written out: "2026-12-17T09:30:00+00:00", "...:00.120+00:00".
[[nodiscard]] std::string format_rfc3339_offset(std::chrono::system_clock::time_point moment);

// Reads an RFC 3339 timestamp with "Z" or a numeric offset and an optional fraction of a second.
[[nodiscard]] Result<std::chrono::system_clock::time_point> parse_rfc3339(std::string_view text);

}

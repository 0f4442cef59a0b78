// UTC day and RFC 3339 helpers on the standard calendar types.
#include "platform/time/utc.h"
#include "platform/time/clock.h"

#include <algorithm>
#include <cstdio>

namespace ampora {

const Clock& Clock::system()
{
    // Built on the first call, even if several threads arrive at once, and shared by every later
    // caller.
    static const Clock clock;
    return clock;
}

}

namespace ampora::utc {

using namespace std::chrono;

namespace {

// Reads exactly `count` decimal digits starting at `from`. Running off the end of the text counts
// as a non-digit, and signs and spaces are refused. On failure `out` may hold part of a number, so
// use it only after true.
bool digits(std::string_view text, size_t from, size_t count, int& out)
{
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}

Result<Day> parse_day(std::string_view text)
{
    int y = 0, m = 0, d = 0;
    // The length is tested first because the fixed positions 4 and 7 are read right after it.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, y) || !digits(text, 5, 2, m)
        || !digits(text, 8, 2, d)) {
        return fail("Invalid date \"" + std::string(text) + "\": expected YYYY-MM-DD.");
    }
    year_month_day ymd { year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d)) };
    // Without this check the conversion below would roll a surplus day into the next month:
    // 2023-02-29 would become 2023-03-01.
    if (!ymd.ok())
        return fail("Invalid date \"" + std::string(text) + "\": no such calendar day.");
    return sys_days(ymd);
}

Result<Day> parse_day_not_after(std::string_view text, Day today)
{
    Day parsed = TRY(parse_day(text));
    if (parsed > today)
        return fail("Date " + std::string(text) + " is in the future.");
    return parsed;
}

std::string format_day(Day day)
{
    year_month_day ymd(day);
    int year = static_cast<int>(ymd.year());
    auto month = static_cast<unsigned>(ymd.month());
    auto day_of_month = static_cast<unsigned>(ymd.day());
    // Such years do not fit the ten-character layout below.
    if (year < 0 || year > 9999) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", year, month, day_of_month);
        return buffer;
    }
    // Holds no terminating NUL, hence the explicit length in the return. Year 987 gives '0', '9',
    // '8', '7'.
    char text[10] = { static_cast<char>('0' + year / 1000), static_cast<char>('0' + year / 100 % 10),
        static_cast<char>('0' + year / 10 % 10), static_cast<char>('0' + year % 10), '-',
        static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10), '-',
        static_cast<char>('0' + day_of_month / 10), static_cast<char>('0' + day_of_month % 10) };
    return std::string(text, sizeof text);
}

// Rounds towards the past, so 1969-12-31T23:00 stays on 1969-12-31, where a truncating cast would
// give 1970-01-01.
Day day_of(system_clock::time_point moment) { return floor<days>(moment); }

std::string format_rfc3339(system_clock::time_point moment, int fraction_digits)
{
    auto day = floor<days>(moment);
    auto in_day = duration_cast<nanoseconds>(moment - day);
    hh_mm_ss<nanoseconds> clock_time(in_day);
    // Written digit by digit into one buffer: listings stamp every file they show.
    std::string out = format_day(day);
    char buffer[32];
    char* end = buffer;
    // Writes `value` from its last digit back, zero-padded to `width`, then moves `end` past it: 5
    // at width 2 gives "05".
    auto put = [&](uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            end[i] = static_cast<char>('0' + value % 10);
        end += width;
    };
    *end++ = 'T';
    put(static_cast<uint64_t>(clock_time.hours().count()) % 100, 2);
    *end++ = ':';
    put(static_cast<uint64_t>(clock_time.minutes().count()), 2);
    *end++ = ':';
    put(static_cast<uint64_t>(clock_time.seconds().count()), 2);
    if (fraction_digits > 0) {
        *end++ = '.';
        char* fraction = end;
        // All nine digits are written and `end` is then moved back, so the fraction is cut, not
        // rounded: 123456789 ns at three digits gives ".123".
        put(static_cast<uint64_t>(clock_time.subseconds().count()), 9);
        end = fraction + std::min(fraction_digits, 9);
    }
    *end++ = 'Z';
    out.append(buffer, end);
    return out;
}

std::string format_rfc3339_exact(system_clock::time_point moment)
{
    auto in_second = duration_cast<nanoseconds>(moment - floor<seconds>(moment)).count();
    // 120 ms is 120000000 ns, a multiple of 1000000, so it takes three digits; 1 µs takes six and
    // 7 ns takes nine.
    int digits = in_second == 0 ? 0 : in_second % 1000000 == 0 ? 3 : in_second % 1000 == 0 ? 6 : 9;
    return format_rfc3339(moment, digits);
}

std::string format_rfc3339_offset(system_clock::time_point moment)
{
    std::string text = format_rfc3339_exact(moment);
    text.pop_back();
    text += "+00:00";
    return text;
}

Result<system_clock::time_point> parse_rfc3339(std::string_view text)
{
    auto invalid = [&] { return fail("Invalid timestamp \"" + std::string(text) + "\"."); };
    // Twenty characters is the shortest accepted form, "2026-12-17T09:30:00Z", and covers the
    // fixed positions read here.
    if (text.size() < 20 || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
        return invalid();
    auto day = parse_day(text.substr(0, 10));
    if (!day)
        return invalid();
    int h = 0, m = 0, s = 0;
    // Second 60 is allowed for leap seconds and carries over in the final sum: 23:59:60 becomes
    // 00:00:00 of the next day.
    if (!digits(text, 11, 2, h) || !digits(text, 14, 2, m) || !digits(text, 17, 2, s) || h > 23 || m > 59 || s > 60)
        return invalid();
    size_t i = 19;
    nanoseconds fraction { 0 };
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long value = 0;
        int count = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Digits after the ninth are consumed but dropped.
            if (count < 9) {
                value = value * 10 + (text[i] - '0');
                ++count;
            }
            ++i;
        }
        if (count == 0)
            return invalid();
        // Scales the digits to nanoseconds: ".5" reads as 5 and becomes 500000000 after eight
        // steps.
        for (int k = count; k < 9; ++k)
            value *= 10;
        fraction = nanoseconds(value);
    }
    seconds offset { 0 };
    if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
        ++i;
    } else if (i + 6 == text.size() && (text[i] == '+' || text[i] == '-') && text[i + 3] == ':') {
        int oh = 0, om = 0;
        if (!digits(text, i + 1, 2, oh) || !digits(text, i + 4, 2, om) || oh > 23 || om > 59)
            return invalid();
        offset = hours(oh) + minutes(om);
        if (text[i] == '-')
            offset = -offset;
        i += 6;
    } else {
        return invalid();
    }
    if (i != text.size())
        return invalid();
    // An offset says how far local time is ahead of UTC, so it is subtracted: 10:05:07+01:00 is
    // 09:05:07Z.
    return time_point_cast<system_clock::duration>(*day + hours(h) + minutes(m) + seconds(s) + fraction - offset);
}

}

// Requested-day checks and service figures.
#include "energy/records/dated.h"

#include "platform/text/text_fold.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quillon_lib::energy_snapshot::dated {

namespace {

// Reads 1 to `most` digits at `at`; none when there is no digit.
std::optional<int> read_digits(std::string_view text, size_t& at, size_t most)
{
    // `start` stays fixed so the loop can count digits, while `at` moves and is left on the first
    // character not taken. With `most` at 2, "123" yields 12 and leaves `at` on the "3".
    size_t start = at;
    int number = 0;
    while (at < text.size() && at - start < most && std::isdigit(static_cast<unsigned char>(text[at])))
        number = number * 10 + (text[at++] - '0');
    if (at == start)
        return std::nullopt;
    return number;
}

constexpr std::string_view requested_day_pattern_text = "Enter a calendar date as YYYY-MM-DD.";
constexpr std::string_view requested_day_range_text = "The snapshot day must be a valid UTC date through today.";

}

std::optional<ampora::utc::Day> parse_pattern(std::string_view text)
{
    // A single cursor runs through optional sign, year, hyphen, month, hyphen and day, and each
    // part must begin exactly where the one before it ended.
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    auto year = read_digits(text, at, 6);
    // The length test has to stand before `text[at++]`, which both reads the separator and steps
    // over it; "2026" alone stops here without reading past the end.
    if (!year || at >= text.size() || text[at++] != '-')
        return std::nullopt;
    auto month = read_digits(text, at, 2);
    if (!month || at >= text.size() || text[at++] != '-')
        return std::nullopt;
    auto day = read_digits(text, at, 2);
    // The cursor must have reached the end, so a trailing space as in "2026-01-05 " is refused.
    if (!day || at != text.size())
        return std::nullopt;
    std::chrono::year_month_day date { std::chrono::year(negative ? -*year : *year),
        std::chrono::month(static_cast<unsigned>(*month)), std::chrono::day(static_cast<unsigned>(*day)) };
    // Digits alone do not make a day: "2024-02-30" gets this far and is refused here, while
    // "2024-02-29" passes because 2024 is a leap year.
    if (!date.ok())
        return std::nullopt;
    return ampora::utc::Day(date);
}

ampora::Result<ampora::utc::Day> validate_requested_day(std::string_view text, const ampora::Clock& clock)
{
    auto date = parse_pattern(text);
    if (!date)
        return ampora::fail(std::string(requested_day_pattern_text), ampora::ErrorKind::InvalidInput);
    // The parser is looser than the accepted form, so the day must also format back to the same
    // text. "2026-1-05" has nine characters and "+2026-01-05" eleven; both parse, yet they get the
    // range message rather than the pattern one.
    if (text.size() != 10 || ampora::utc::format_day(*date) != text)
        return ampora::fail(std::string(requested_day_range_text), ampora::ErrorKind::InvalidInput);
    if (*date > ampora::utc::day_of(clock.now()))
        return ampora::fail(std::string(requested_day_range_text), ampora::ErrorKind::InvalidInput);
    return *date;
}

ampora::Result<ampora::utc::Day> validate_capture_day(std::string_view text, const ampora::Clock& clock)
{
    // This has to come first: the text comparison below orders days correctly only once the text
    // is known to be canonical.
    auto date = TRY(validate_requested_day(text, clock));
    // Canonical days compare as their texts do.
    if (text < earliest_capture_day)
        return ampora::fail(
            "Choose " + std::string(earliest_capture_day) + " or later: no source has readings for earlier days.",
            ampora::ErrorKind::InvalidInput);
    return date;
}

std::optional<double> numeric(const ampora::json::Value& value)
{
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        std::string text(ampora::text::trim_white_space(value.get_ref<const std::string&>()));
        // Services write English notation ("1,234.5"); a text without a full stop uses the comma
        // as its decimal mark ("1,5").
        if (text.find('.') != std::string::npos)
            std::erase(text, ',');
        else
            std::replace(text.begin(), text.end(), ',', '.');
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (begin != end && *begin == '+')
            ++begin;
        // `from_chars` takes no leading plus, hence the step above. "1.234,5" arrives as "1.2345"
        // and is read whole; "1,234,567" arrives as "1.234.567", stops at the second full stop and
        // is refused because `stop` is not `end`.
        auto [stop, error] = std::from_chars(begin, end, number);
        if (text.empty() || error != std::errc() || stop != end)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // `from_chars` accepts "inf" and "nan" as numbers, so they are turned away here.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<FeedNote> observed(std::string_view requested_day, std::string_view reported_day, Sample sample)
{
    // The order of the checks decides the note. An unreadable day wins even over sample data and
    // leaves `reportedDate` empty, and sample data is noted even when its day matches.
    if (!parse_pattern(reported_day))
        return FeedNote { "Invalid observation day: " + std::string(reported_day), std::nullopt, FeedOutcome::Error };
    if (sample == Sample::Yes)
        return FeedNote { "The source returned sample data.", std::string(reported_day), FeedOutcome::Sample };
    // The days are compared as texts, so they match only when both are spelled alike.
    if (reported_day == requested_day)
        return std::nullopt;
    return FeedNote { "The source returned " + std::string(reported_day) + ". No readings were saved for "
            + std::string(requested_day) + ".",
        std::string(reported_day), FeedOutcome::OtherDay };
}

}

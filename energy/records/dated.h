// Checks of a requested or reported day, the figure reading of service values, and the note a
// feed gets when its data cannot be used for the day asked.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"
#include "platform/time/utc.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::dated {

// The date of a text of the "%Y-%m-%d" pattern: a year, a month and a day of one or two digits
// each, a real calendar day, nothing else. "2026-1-5" parses; it is not the canonical form.
[[nodiscard]] std::optional<ampora::utc::Day> parse_pattern(std::string_view text);

// A day that may be captured: it parses, is written in the canonical ten characters and is not
// later than today (UTC, on `clock`).
[[nodiscard]] ampora::Result<ampora::utc::Day> validate_requested_day(
    std::string_view text, const ampora::Clock& clock = ampora::Clock::system());

// The earliest day any source of a capture has readings for: the UK fuel purchase prices begin with the first
// quarter of 1993 (DESNZ table 3.2.1); NVE's reservoir weeks begin in 1995, AGSI+ in 2011, ENTSO-E in 2015.
inline constexpr std::string_view earliest_capture_day = "1993-01-01";

// A requested day that may be captured and that some source serves: no request is made for an earlier one.
[[nodiscard]] ampora::Result<ampora::utc::Day> validate_capture_day(
    std::string_view text, const ampora::Clock& clock = ampora::Clock::system());

// A finite figure from a number or from a text in English or comma-decimal notation.
[[nodiscard]] std::optional<double> numeric(const ampora::json::Value& value);

enum class Sample { No, Yes };

// Why a feed's data cannot be used for the requested day; its parts become the feed result's
// detail, reportedDate and outcome.
struct FeedNote {
    std::string detail;
    std::optional<std::string> reportedDate;
    FeedOutcome outcome = FeedOutcome::Error;

    friend bool operator==(const FeedNote&, const FeedNote&) = default;
};

// No note when the feed reported the requested day and is not sample data.
[[nodiscard]] std::optional<FeedNote> observed(
    std::string_view requested_day, std::string_view reported_day, Sample sample);

}

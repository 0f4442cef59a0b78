// What one feed of a capture delivered, as a catalogue entry lists it.
#pragma once

#include "energy/snapshot/snapshot.h"
#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy {

// A feed status by position: available is full, partial partial, unavailable none.
enum class SnapshotCoverage : uint8_t { Full, Partial, None };

[[nodiscard]] std::string_view coverage_name(SnapshotCoverage coverage);
[[nodiscard]] SnapshotCoverage coverage_of(energy_snapshot::FeedStatus status);

// The seven days of the generation week that ends on the capture's day.
struct FeedWeek {
    std::string start;
    std::string end;
    uint64_t observedDays = 0;
    std::optional<std::string> latestReadingDay;
    uint64_t countriesWithTotal = 0;

    friend bool operator==(const FeedWeek&, const FeedWeek&) = default;
};

struct FeedSummary {
    std::string key;
    std::string detail;
    std::optional<FeedWeek> week;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> reportedDate;
    bool attempted = false;
    SnapshotCoverage reportedCoverage = SnapshotCoverage::None;
    SnapshotCoverage status = SnapshotCoverage::None;
    energy_snapshot::FeedOutcome outcome = energy_snapshot::FeedOutcome::NoData;

    friend bool operator==(const FeedSummary&, const FeedSummary&) = default;
};

// A text, or null when absent, as the reply forms write a missing day.
[[nodiscard]] ampora::json::Value nullable_text(const std::optional<std::string>& text);

// The reply form: members in the page's order, absent texts as null, no week or URL when none.
[[nodiscard]] ampora::json::Value reply_json(const FeedWeek& week);
[[nodiscard]] ampora::json::Value reply_json(const FeedSummary& summary);

[[nodiscard]] FeedSummary summarize_feed(const energy_snapshot::EnergySnapshot& capture, std::string_view key);

}

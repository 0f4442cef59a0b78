// What one feed of a capture delivered, as a catalogue entry lists it.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/json/text_writer.h"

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

// The reply form: absent texts as null, no week or URL when none. Members in the page's order
// (KeyOrder::AsHeld), or in byte order as the agent tools answer (KeyOrder::ByName).
void write(ampora::json::TextWriter& out, const FeedWeek& week, ampora::json::KeyOrder order);
void write(ampora::json::TextWriter& out, const FeedSummary& summary, ampora::json::KeyOrder order);

[[nodiscard]] FeedSummary summarize_feed(const energy_snapshot::EnergySnapshot& capture, std::string_view key);

}

// One saved capture cut down to a place and a period.
#pragma once

#include "energy/catalogue/history/board_rows.h"
#include "energy/catalogue/history/period.h"
#include "energy/records/snapshot.h"
#include "platform/json/text_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::energy::history {

struct Slice {
    std::string capturedAt;
    // Only for a country place: the country with its generation days and metrics of the period.
    std::optional<energy_snapshot::Country> country;
    std::vector<energy_snapshot::EnergySource> sources;
    std::vector<energy_snapshot::FeedResult> feedResults;
    std::optional<std::string> requestedDay;
    std::optional<ampora::json::Value> boardRow;
};

// The capture's readings of the place inside the period; none when it has none there.
[[nodiscard]] std::optional<Slice> slice(
    energy_snapshot::EnergySnapshot snapshot, Scope scope, std::string_view place, const Period& period);

// {capturedAt, country, sources, feedResults, requestedDay, boardRow}, every key always written.
void write(ampora::json::TextWriter& out, const Slice& slice);

}

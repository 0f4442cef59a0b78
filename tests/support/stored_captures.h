// Captures stored in a library as the catalogue's own rows, a year's rows a batch, for the capture
// seeder and the seeded-library benchmark, which need many saved captures before the program starts.
#pragma once

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/records/snapshot.h"
#include "library/store/library.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace quillon_lib::library::testing {

// The capture as it would be made on `day` at 06:00 UTC, asked for that day.
inline energy_snapshot::EnergySnapshot dated_capture(
    energy_snapshot::EnergySnapshot capture, std::chrono::sys_days first, size_t day)
{
    const std::string date = ampora::utc::format_day(first + std::chrono::days(day));
    capture.requestedDay = date;
    capture.capturedAt = date + "T06:00:00Z";
    return capture;
}

// Stores `count` captures, the i-th made by `capture_at(i)`, in the project; `snapshot` is the
// library as last listed. Answers the library once they are stored.
inline ampora::Result<store::Snapshot> store_captures(store::Library& library, const std::string& project,
    store::Snapshot snapshot, size_t count, const std::function<energy_snapshot::EnergySnapshot(size_t)>& capture_at)
{
    // One batch per capture makes ten years of captures take many minutes, as each batch rescans
    // the growing library.
    constexpr size_t per_batch = 365;
    // Each with its day index beside it, as the catalogue writes one for every capture it stores.
    const energy::DayIndexer index_days
        = [](const files::Dir& folder, std::string_view item_id, const files::Status& status, std::string_view bytes,
              const energy_snapshot::EnergySnapshot& capture) -> ampora::Result<void> {
        energy::history::index_capture(folder, item_id, status, bytes, capture);
        return {};
    };
    for (size_t first = 0; first < count; first += per_batch) {
        const size_t end = std::min(count, first + per_batch);
        std::vector<store::Row> rows;
        for (size_t at = first; at < end; ++at) {
            auto made = TRY(energy::capture_rows(project, capture_at(at), energy::ChatRow::Without));
            std::ranges::move(made, std::back_inserter(rows));
        }
        snapshot = TRY(library.store_scanned_rows(rows, snapshot));
        for (size_t at = first; at < end; ++at) {
            auto capture = capture_at(at);
            const std::string id = std::string(energy::capture_item_prefix) + TRY(energy::capture_key(capture));
            energy::index_stored(library, project, snapshot, id, capture, index_days);
        }
    }
    return snapshot;
}

}

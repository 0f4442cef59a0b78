// The day-request lock that keeps two captures of one day apart, also across running programs, and
// the saving step every new capture goes through.
#pragma once

#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/workspace.h"
#include "energy/records/snapshot.h"
#include "library/files/dir.h"
#include "library/store/library.h"
#include "library/store/snapshot.h"
#include "platform/error.h"

#include <string>
#include <string_view>

namespace quillon_lib::library::energy {

struct DayLock {
    std::string project;
    // The day's folder under ".pellam/nightly/energy-requests"; the lock lasts while it is open.
    files::Dir folder;
};

// Checks the day, finds or makes the energy project and locks the day's request folder without
// waiting: another holder answers "A snapshot request for <day> is already in progress".
[[nodiscard]] ampora::Result<DayLock> request_lock(store::Library& library, std::string_view day);

// Stores a new capture in the energy project, which must still be in the library, and answers the
// workspace to show.
[[nodiscard]] ampora::Result<Workspace> save_requested_snapshot(store::Library& library, std::string_view project_id,
    energy_snapshot::EnergySnapshot capture, const DayIndexer& index_days);

// Whether a feed other than the climate reanalysis reported readings for the entry's day.
[[nodiscard]] bool reported_readings(const SnapshotEntry& entry);

// "No readings for <day>. The request details are in Snapshots."
[[nodiscard]] std::string no_readings_text(const SnapshotEntry& entry);

}

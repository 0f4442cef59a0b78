/*
 * Guards the making of a day's snapshot and stores the result. request_lock answers the project id
 * together with the locked folder, and that id is what save_requested_snapshot takes once the
 * capture is ready. Saving does not check the lock, so the caller has to keep the DayLock alive
 * until it is done.
 */
#include "energy/catalogue/day_request.h"

#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/indexed_workspace.h"
#include "energy/records/dated.h"
#include "energy/sources/climate_normals.h"
#include "platform/fs/flock.h"

#include <algorithm>

namespace quillon_lib::library::energy {

ampora::Result<DayLock> request_lock(store::Library& library, std::string_view day)
{
    // Comes first because the day becomes a folder name below; a refused day leaves no folder
    // behind.
    if (auto checked = energy_snapshot::dated::validate_capture_day(day); !checked)
        return std::unexpected(std::move(checked).error());
    std::string project = TRY(energy_project_id(library));
    files::Dir folder = TRY(project_dir(library, project));
    files::Dir pellam = TRY(folder.sub(".pellam"));
    files::Dir nightly = TRY(pellam.sub("nightly"));
    files::Dir requests = TRY(nightly.ensure("energy-requests"));
    files::Dir day_folder = TRY(requests.ensure(day));
    auto attempt = TRY(ampora::fs::try_lock_exclusive(day_folder.fd()));
    if (attempt == ampora::fs::LockAttempt::Busy)
        return ampora::fail("A snapshot request for " + std::string(day) + " is already in progress");
    // Moving the folder out keeps its descriptor open, and with it the lock.
    return DayLock { std::move(project), std::move(day_folder) };
}

ampora::Result<Workspace> save_requested_snapshot(store::Library& library, std::string_view project_id,
    energy_snapshot::EnergySnapshot capture, const DayIndexer& index_days)
{
    // The capture is only lent here, since an empty answer falls through to the full snapshot,
    // which still needs it.
    if (auto stored = TRY(fresh_from_index(library, project_id, capture, index_days)))
        return std::move(*stored);
    store::Snapshot snapshot = TRY(library.snapshot());
    if (std::ranges::none_of(snapshot.projects, [&](const auto& project) { return project.id == project_id; }))
        return ampora::fail("The original project is no longer in this library. Reopen it before refreshing.");
    return workspace_in_project(library, project_id, std::move(snapshot), std::move(capture), index_days);
}

bool reported_readings(const SnapshotEntry& entry)
{
    // Looks at reportedCoverage and not status.
    return std::ranges::any_of(entry.feeds, [](const FeedSummary& feed) {
        return feed.key != energy_snapshot::supplemental::pecd_key && feed.reportedCoverage != SnapshotCoverage::None;
    });
}

std::string no_readings_text(const SnapshotEntry& entry)
{
    return "No readings for " + entry.requestedDate.value_or("") + ". The request details are in Snapshots.";
}

}

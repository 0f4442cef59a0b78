// The capture the Snapshots screen has open, and the choice of which capture to show.
#pragma once

#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/records/snapshot.h"
#include "library/store/library.h"

#include <map>
#include <optional>
#include <string>

namespace quillon_lib::library::energy {

struct Workspace {
    std::string projectId;
    std::string captureId;
    // The library as it stood when the capture was opened; never sent.
    store::Snapshot library;
    energy_snapshot::EnergySnapshot snapshot;
    // Country code to country item id.
    std::map<std::string, std::string> countryItems;

    // The catalogue entry of the open capture, with its archive mark from `library`.
    [[nodiscard]] SnapshotEntry capture_summary() const;
    // {"projectId", "captureId", "snapshot", "countryItems"} as compact text.
    [[nodiscard]] std::string json_text() const;
};

[[nodiscard]] ampora::Result<Workspace> selected_workspace(
    std::string_view project_id, store::Snapshot library, energy_snapshot::EnergySnapshot capture);

[[nodiscard]] ampora::Result<Workspace> open_stored(
    const store::Library& library, std::string_view project_id, store::Snapshot snapshot, std::string_view id);

// The workspace to show: a fresh capture when it is newer than what is stored, else the newest
// stored latest capture, with the built-in capture standing in (and stored on first use).
[[nodiscard]] ampora::Result<Workspace> workspace_in_project(store::Library& library, std::string_view project_id,
    store::Snapshot snapshot, std::optional<energy_snapshot::EnergySnapshot> fresh, const DayIndexer& index_days);

}

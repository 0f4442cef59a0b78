// Building, opening and choosing the workspace.
#include "energy/catalogue/workspace.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/energy_project.h"
#include "energy/records/snapshot_json.h"

namespace quillon_lib::library::energy {

namespace snap = energy_snapshot;

// Decides which capture to show and builds the Workspace for it. workspace_in_project takes the
// fresh capture or else the built-in one, stores it if needed, and then shows either that
// candidate or what stored_fallback picks. Captures already stored are read through read_capture,
// and every successful route ends in selected_workspace, which ties each country to its stored
// item. The library snapshot is handed along by move and ends up in the Workspace, so whatever is
// needed from it has to be read first.
SnapshotEntry Workspace::capture_summary() const
{
    return summary(captureId, snapshot, archived(library.edits, captureId));
}

std::string Workspace::json_text() const
{
    // Starts as an object, so a capture without countries writes {} and not null.
    ampora::json::Value items = ampora::json::Value::object();
    for (const auto& [code, id] : countryItems)
        items[code] = id;
    std::string out = "{\"projectId\":" + ampora::json::write(projectId);
    out += ",\"captureId\":" + ampora::json::write(captureId);
    out += ",\"snapshot\":" + snap::write_snapshot(snapshot, ampora::json::Layout::Compact);
    out += ",\"countryItems\":" + ampora::json::write(items) + "}";
    return out;
}

ampora::Result<Workspace> selected_workspace(
    std::string_view project_id, store::Snapshot library, snap::EnergySnapshot capture)
{
    // Worked out before the capture is moved into the result; the same key then names both the
    // capture and its country items.
    std::string key = TRY(capture_key(capture));
    std::map<std::string, std::string> items;
    for (const auto& country : capture.countries) {
        std::string id = "disk-item-energy-country-" + key + "-" + country.code;
        // Looks at the listed paths only and does not open the country file. For code DE the id is
        // the country prefix, the capture's key and then -DE.
        if (!library.paths.contains(id))
            return ampora::fail("The saved capture is missing " + country.name + ".", ampora::ErrorKind::NotFound);
        items[country.code] = std::move(id);
    }
    return Workspace { std::string(project_id), std::string(capture_item_prefix) + key, std::move(library),
        std::move(capture), std::move(items) };
}

ampora::Result<Workspace> open_stored(
    const store::Library& library, std::string_view project_id, store::Snapshot snapshot, std::string_view id)
{
    auto live = live_captures(snapshot, project_id);
    // Being listed is not enough: the id must be among the project's live captures.
    if (std::ranges::none_of(live, [&](const store::SnapshotItem* item) { return item->id == id; }))
        return ampora::fail("Unknown stored energy snapshot", ampora::ErrorKind::NotFound);
    files::Dir folder = TRY(project_dir(library, project_id));
    snap::EnergySnapshot capture = TRY(read_capture(folder, snapshot.paths, id));
    return selected_workspace(project_id, std::move(snapshot), std::move(capture));
}

// The newest stored latest capture, non-archived preferred, except that the built-in capture
// stands in for one without a market board while the built-in one has a board and is not archived.
static ampora::Result<Workspace> stored_fallback(
    const store::Library& library, std::string_view project_id, store::Snapshot snapshot, bool fresh_given)
{
    auto id = latest_id(snapshot, project_id, Archived::Leave);
    // Archived captures are considered only when nothing else is left, so a library with all of
    // them archived still shows its newest.
    if (!id)
        id = latest_id(snapshot, project_id, Archived::Include);
    if (!id)
        return ampora::fail("No local energy capture", ampora::ErrorKind::NotFound);
    files::Dir folder = TRY(project_dir(library, project_id));
    snap::EnergySnapshot capture = TRY(read_capture(folder, snapshot.paths, *id));
    if (!fresh_given && !capture.marketBoard && !archived(snapshot.edits, bundled_id::ID())) {
        auto bundled = bundled_snapshot();
        // Opened by id, so the built-in capture must already be stored. It is, because without a
        // fresh capture workspace_in_project has used it as the candidate before coming here. If
        // it cannot be loaded or has no board, the stored capture is shown after all.
        if (bundled && bundled->marketBoard)
            return open_stored(library, project_id, std::move(snapshot), bundled_id::ID());
    }
    return selected_workspace(project_id, std::move(snapshot), std::move(capture));
}

ampora::Result<Workspace> workspace_in_project(store::Library& library, std::string_view project_id,
    store::Snapshot snapshot, std::optional<snap::EnergySnapshot> fresh, const DayIndexer& index_days)
{
    bool fresh_given = fresh.has_value();
    snap::EnergySnapshot candidate = fresh ? std::move(*fresh) : TRY(bundled_snapshot());
    std::string id = std::string(capture_item_prefix) + TRY(capture_key(candidate));
    auto latest = latest_id(snapshot, project_id, Archived::Include);
    // Ids are compared as text, which follows time because they share a prefix and a fixed-width
    // UTC instant: ...2026-12-02T17-00-18... sorts before ...2026-12-03T06-00-00.... An equal id
    // is not newer. A dated candidate always counts as newer, since it was asked for by day.
    bool newer = candidate.requestedDay || !latest || *latest < id;
    if (fresh_given && !newer)
        return stored_fallback(library, project_id, std::move(snapshot), fresh_given);
    if (snapshot.paths.contains(id)) {
        // A dated candidate can be newer and stored already; it is then opened instead of being
        // added twice.
        if (newer)
            return open_stored(library, project_id, std::move(snapshot), id);
        return stored_fallback(library, project_id, std::move(snapshot), fresh_given);
    }
    ChatRow chat = snapshot.paths.contains("disk-item-energy-chat") ? ChatRow::Without : ChatRow::With;
    // Reached by the built-in capture even when a later one is stored, so that it is there to
    // stand in for it.
    store::Snapshot stored = TRY(add_capture(library, project_id, snapshot, candidate, chat, index_days));
    // The snapshot returned by add_capture is used here, because the old one does not list the new
    // country items.
    if (newer)
        return selected_workspace(project_id, std::move(stored), std::move(candidate));
    return stored_fallback(library, project_id, std::move(stored), fresh_given);
}

}

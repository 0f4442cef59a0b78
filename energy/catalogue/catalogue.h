// The snapshot catalogue: one entry per live capture of the energy project, newest first, and the
// archive and delete operations that answer the new list.
#pragma once

#include "energy/catalogue/feed_summary.h"
#include "energy/records/snapshot.h"
#include "library/store/library.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::library::energy {

struct SnapshotEntry {
    std::string id;
    std::string capturedAt;
    std::optional<std::string> requestedDate;
    std::optional<std::string> boardDay;
    bool archived = false;
    bool bundled = false;
    SnapshotCoverage coverage = SnapshotCoverage::None;
    std::vector<FeedSummary> feeds;

    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// The page's form with KeyOrder::AsHeld, members in its fixed order; the agent tools' form with
// KeyOrder::ByName, the same members with every object's keys in byte order.
void write(ampora::json::TextWriter& out, const SnapshotEntry& entry, ampora::json::KeyOrder order);
[[nodiscard]] std::string json_text(const SnapshotEntry& entry, ampora::json::KeyOrder order);
// The entries as one array.
[[nodiscard]] std::string json_text(const std::vector<SnapshotEntry>& entries, ampora::json::KeyOrder order);

// The capture time and requested day an item id names, for a capture whose file cannot be read.
// The day's form alone is checked, so a capture stays listed whatever the clock says.
struct ParsedCaptureId {
    std::string capturedAt;
    std::optional<std::string> requestedDay;
};
[[nodiscard]] ampora::Result<ParsedCaptureId> parse_capture_id(std::string_view item_id);

// Whether an edit record sets that mark ("energyArchived", "energyDeleted") to true.
[[nodiscard]] bool marked(const ampora::json::Value& edit, const char* mark);
// Whether the item's edit record marks it archived.
[[nodiscard]] bool archived(const std::unordered_map<std::string, ampora::json::Value>& edits, std::string_view id);

[[nodiscard]] SnapshotEntry summary(std::string_view id, const energy_snapshot::EnergySnapshot& capture, bool archived);

[[nodiscard]] ampora::Result<std::vector<SnapshotEntry>> catalogue(
    const store::Library& library, std::string_view project_id, const store::Snapshot& snapshot);

enum class Archived { Leave, Include };
// The newest latest capture (dated captures never), by item id.
[[nodiscard]] std::optional<std::string> latest_id(
    const store::Snapshot& snapshot, std::string_view project_id, Archived archived);

// The capture items of the energy project that are not deleted, in the snapshot's item order.
[[nodiscard]] std::vector<const store::SnapshotItem*> live_captures(
    const store::Snapshot& snapshot, std::string_view project_id);

[[nodiscard]] ampora::Result<std::vector<SnapshotEntry>> set_group_archived(
    store::Library& library, const std::vector<std::string>& ids, bool archived);

[[nodiscard]] ampora::Result<std::vector<SnapshotEntry>> delete_snapshots(
    store::Library& library, const std::vector<std::string>& ids, std::string_view active_id);

}

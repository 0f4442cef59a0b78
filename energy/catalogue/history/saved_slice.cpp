// Reading one saved capture for the reading history: the day index first, the file only when needed.
#include "energy/catalogue/history/saved_slice.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/index_beside.h"

#include <algorithm>

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

namespace {

// Turns one capture file into a slice and reads its bytes only when the day index cannot settle
// the request. capture_beside looks for a usable index and may already have read the file on the
// way; saved_slice reuses that read or makes its own, checks the capture and then slices it. A
// failing step ends in Skipped with a reason, so one bad capture does not fail the whole request.
constexpr std::string_view changed = "The snapshot changed during the history request.";

Skipped skipped(std::string reason) { return Skipped { std::move(reason) }; }

}

SliceOutcome saved_slice(const files::Dir& project, std::string_view item_id, std::string_view path, Scope scope,
    std::string_view place, const Period& period, std::vector<PendingIndex>& indexes)
{
    // Copies path and id, which arrive as views, because the queued index outlives this call.
    auto made_for = [&](const files::Status& file, std::string text) {
        indexes.push_back({ std::string(path), std::string(item_id), fingerprint_of(file), std::move(text) });
    };
    auto parent = project.parent_if_present(path);
    if (!parent)
        return skipped(parent.error().message);
    if (!*parent)
        return skipped("The parent folder no longer exists.");
    const files::Dir& folder = (*parent)->folder;
    const std::string_view leaf = (*parent)->leaf;
    auto status = folder.entry_status(leaf);
    if (!status)
        return skipped(status.error().message);

    std::optional<DateIndex> index;
    // The callback also fills `index`, so a usable met->index comes with its days parsed.
    auto met = capture_beside(folder, leaf, item_id, fingerprint(*status), [&](const json::Value& value) {
        index = index_days(value);
        return index.has_value();
    });
    if (!met)
        return skipped(met.error().message);
    // Days of just 2024-03-05 rule out all of April without parsing the capture. An empty list
    // rules out any period.
    if (met->index && std::ranges::none_of(index->days, [&](const std::string& day) { return period.holds(day); })) {
        // Known by its bytes only: named for the file as it is, so the next request need not read it.
        if (auto renamed = met->renamed_index())
            made_for(met->read->status, std::move(*renamed));
        return NothingInPeriod {};
    }
    if (!met->read) {
        auto read = read_capture(folder, leaf);
        if (!read)
            return skipped(read.error().message);
        met->read = std::move(*read);
    }
    if (!met->read->settled)
        return skipped(std::string(changed));
    const CaptureRead& read = *met->read;
    // Checked before an index is queued, so a capture that fails leaves the index beside it as it
    // was.
    auto snapshot = checked_capture(item_id, read.bytes);
    if (!snapshot)
        return skipped(snapshot.error().message);
    // An index that already matches the file queues nothing.
    if (auto renamed = met->renamed_index())
        made_for(read.status, std::move(*renamed));
    else if (!met->index)
        made_for(read.status, index_text(item_id, read.status, read.bytes, *snapshot));
    // Comes last because it moves the snapshot that index_text reads.
    if (auto cut = slice(std::move(*snapshot), scope, place, period))
        return std::move(*cut);
    return NothingInPeriod {};
}

}

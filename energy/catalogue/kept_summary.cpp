// Reading the catalogue entry kept in a capture's day index, and the capture when it must.
#include "energy/catalogue/kept_summary.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/index_beside.h"
#include "energy/catalogue/stored_capture.h"
#include "platform/json/node_allocator.h"

namespace quillon_lib::library::energy {

std::string fingerprint_text(const Fingerprint& print)
{
    std::string text;
    for (int64_t number : print) {
        if (!text.empty())
            text += ':';
        text += std::to_string(number);
    }
    return text;
}

namespace {

std::optional<SnapshotEntry> kept_entry(const ampora::json::Value& index, const std::string& id)
{
    auto kept = index.find(kept_summary_member);
    if (kept == index.end())
        return std::nullopt;
    auto entry = entry_from_value(*kept);
    // An index copied beside another capture keeps that capture's entry.
    if (!entry || entry->id != id)
        return std::nullopt;
    return entry;
}

}

std::optional<SnapshotEntry> entry_in_index(std::string_view text, const std::string& id)
{
    auto index = ampora::json::read(text);
    if (!index || !index->is_object())
        return std::nullopt;
    return kept_entry(*index, id);
}

ampora::Result<ListedCapture> entry_beside(const files::Parent& parent, const std::string& id,
    const std::optional<Fingerprint>& print, history::OpenedAhead ahead)
{
    std::optional<SnapshotEntry> kept;
    auto met = TRY(history::capture_beside(
        parent.folder, parent.leaf, id, print ? std::optional(fingerprint_text(*print)) : std::nullopt,
        [&](const ampora::json::Value& index) {
            kept = kept_entry(index, id);
            return kept.has_value();
        },
        std::move(ahead)));
    if (met.index && met.known_by_bytes)
        return ListedCapture { std::move(*kept), fingerprint_of(*met.known_by_bytes), met.renamed_index(), true };
    if (met.index)
        return ListedCapture { std::move(*kept), print, std::nullopt };
    const history::CaptureRead& read = *met.read;

    // The capture's values are made and freed together, a few hundred thousand of them for each of
    // years of captures: laid in a region of their own, they cost the C allocator's free lists nothing.
    ampora::json::node_memory::DocumentRegion region;
    energy_snapshot::EnergySnapshot capture = TRY(checked_capture(id, read.bytes));
    // A file that changed while it was read is listed as read, and neither kept nor indexed.
    ListedCapture listed { summary(id, capture, false), std::nullopt, std::nullopt, true };
    if (read.settled) {
        listed.print = fingerprint_of(read.status);
        listed.index_text = history::index_text(id, read.status, read.bytes, capture);
    }
    return listed;
}

}

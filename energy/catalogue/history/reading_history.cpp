// Reading history over the saved captures, and the folders of the provider ranges.
#include "energy/catalogue/history/reading_history.h"

namespace quillon_lib::library::energy::history {

// Cuts every found capture down to one place and period, writing the slices straight into a single
// JSON text, and opens the folders a provider range request works in.
std::string saved_history(Locations found, Scope scope, std::string_view place, const Period& period)
{
    ampora::json::TextWriter out(ampora::json::Layout::Compact);
    uint64_t skipped = 0;
    std::vector<PendingIndex> indexes;
    out.begin_object();
    out.key("slices");
    out.begin_array();
    for (const CaptureLocation& capture : found.captures) {
        SliceOutcome outcome = saved_slice(found.folder, capture.item_id, capture.path, scope, place, period, indexes);
        // A capture with nothing in the period is neither written nor counted as skipped.
        if (auto* cut = std::get_if<Slice>(&outcome))
            write(out, *cut);
        else if (std::holds_alternative<Skipped>(outcome))
            ++skipped;
    }
    out.end_array();
    out.key("skipped");
    out.unsigned_number(skipped);
    out.end_object();
    // Has to follow the loop, which reads through found.folder; the moves here give that handle
    // away.
    IndexWriteBack::shared().write(std::move(found.root), std::move(found.folder), std::move(indexes));
    return out.take();
}

ampora::Result<RangeFolders> range_folders(store::Library& library, std::string_view slot)
{
    Locations found = TRY(locations(library, Verify::No));
    files::Dir pellam = TRY(found.folder.sub(".pellam"));
    files::Dir nightly = TRY(pellam.sub("nightly"));
    // The two folders above must already exist, while this one and the slot are made when missing.
    files::Dir range = TRY(nightly.ensure("reading-history"));
    files::Dir slot_folder = TRY(range.ensure(slot));
    // The slot is opened from `range` before `range` is moved into the result.
    return RangeFolders { std::move(range), std::move(slot_folder) };
}

}

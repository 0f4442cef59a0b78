// Choosing the page's workspace from the index: the newest latest captures by id, then the few
// captures the choice reads, each picked alone.
#include "energy/catalogue/indexed_workspace.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/energy_project.h"
#include "platform/json/node_allocator.h"

#include <algorithm>

namespace quillon_lib::library::energy {

namespace {

namespace snap = energy_snapshot;

// Of the latest captures the project's index holds (dated and deleted ones never), the newest and
// the newest not archived.
struct NewestCaptures {
    std::optional<std::string> any;
    std::optional<std::string> unarchived;
};

ampora::Result<NewestCaptures> newest_captures(const store::Library& library, std::string_view project_id)
{
    store::Project project = TRY(library.project(project_id));
    const auto& entries = project.index().entries;
    const std::string first(capture_item_prefix);
    const std::string dated = first + "day-";
    std::string past = first;
    ++past.back();
    // From the newest id down, over the dated ones in one step, until one not archived: however
    // many captures are older, none of them is visited.
    NewestCaptures newest;
    const auto begin = entries.lower_bound(first);
    for (auto at = entries.lower_bound(past); at != begin;) {
        --at;
        const auto& [id, entry] = *at;
        if (id.starts_with(dated)) {
            at = entries.lower_bound(dated);
            continue;
        }
        if (marked(*entry.edit, "energyDeleted"))
            continue;
        if (!newest.any)
            newest.any = id;
        if (!marked(*entry.edit, "energyArchived")) {
            newest.unarchived = id;
            break;
        }
    }
    return newest;
}

// The capture with its countries, picked alone, while the files show it a live capture of the project.
ampora::Result<std::optional<store::Snapshot>> picked_live(
    store::Library& library, std::string_view project_id, std::string_view id)
{
    auto picked = TRY(indexed_captures(library, id));
    if (!picked)
        return std::nullopt;
    auto live = live_captures(*picked, project_id);
    if (std::ranges::none_of(live, [&](const store::SnapshotItem* item) { return item->id == id; }))
        return std::nullopt;
    return picked;
}

// What `workspace_in_project` chooses without a fresh capture, step by step, from the picked
// captures; none when only a walk of the library can say.
ampora::Result<std::optional<Workspace>> chosen_from_index(store::Library& library)
{
    snap::EnergySnapshot candidate = TRY(bundled_snapshot());
    const std::string bundled = std::string(capture_item_prefix) + TRY(capture_key(candidate));
    auto with_bundled = TRY(indexed_captures(library, bundled));
    if (!with_bundled)
        return std::nullopt;
    // Without the chat, the project is the one of the first capture a walk lists; without the
    // built-in capture, that is stored first.
    auto chat = std::ranges::find(with_bundled->items, chat_item_id, &store::SnapshotItem::id);
    if (chat == with_bundled->items.end() || !with_bundled->paths.contains(bundled))
        return std::nullopt;
    const std::string project = chat->project;
    NewestCaptures newest = TRY(newest_captures(library, project));
    if (candidate.requestedDay || !newest.any || *newest.any < bundled)
        return TRY(open_stored(library, project, std::move(*with_bundled), bundled));
    // The newest of all decided that the built-in capture is older, so its file must still be there.
    if (newest.unarchived && newest.unarchived != newest.any && !TRY(picked_live(library, project, *newest.any)))
        return std::nullopt;
    const std::string& id = newest.unarchived ? *newest.unarchived : *newest.any;
    auto picked = TRY(picked_live(library, project, id));
    if (!picked)
        return std::nullopt;
    files::Dir folder = TRY(project_dir(library, project));
    snap::EnergySnapshot capture = TRY(read_capture(folder, picked->paths, id));
    // The built-in capture stands in for one without a market board while it has one and is not archived.
    if (!capture.marketBoard && !archived(with_bundled->edits, bundled) && candidate.marketBoard)
        return TRY(open_stored(library, project, std::move(*with_bundled), bundled));
    return TRY(selected_workspace(project, std::move(*picked), std::move(capture)));
}

}

namespace {

// Stores a capture whose id the indexes do not hold and answers the picked captures after, with
// the chat when there is one. None when it could not be stored so (a file without an entry in its
// place) or the indexes may not say what the library holds: a whole snapshot knows, and words why.
ampora::Result<std::optional<store::Snapshot>> stored_from_index(store::Library& library, std::string_view project_id,
    const std::string& id, const snap::EnergySnapshot& capture, const store::Snapshot& before,
    const DayIndexer& index_days)
{
    ChatRow chat = before.paths.contains(std::string(chat_item_id)) ? ChatRow::Without : ChatRow::With;
    if (!library.store_rows(TRY(capture_rows(project_id, capture, chat)), before))
        return std::nullopt;
    auto after = TRY(indexed_captures(library, id));
    if (after)
        index_stored(library, project_id, *after, id, capture, index_days);
    return after;
}

// The built-in capture stored while the library lacks it, from the indexes; whether it was.
ampora::Result<bool> bundled_stored(store::Library& library, const DayIndexer& index_days)
{
    snap::EnergySnapshot bundled = TRY(bundled_snapshot());
    const std::string id = std::string(capture_item_prefix) + TRY(capture_key(bundled));
    auto before = TRY(indexed_captures(library, id));
    if (!before || before->paths.contains(id))
        return false;
    std::string project = TRY(energy_project_id(library));
    return TRY(stored_from_index(library, project, id, bundled, *before, index_days)).has_value();
}

}

ampora::Result<std::optional<Workspace>> fresh_from_index(
    store::Library& library, std::string_view project_id, snap::EnergySnapshot& fresh, const DayIndexer& index_days)
{
    if (!library.project(project_id))
        return std::nullopt;
    const std::string id = std::string(capture_item_prefix) + TRY(capture_key(fresh));
    NewestCaptures newest = TRY(newest_captures(library, project_id));
    if (!fresh.requestedDay && newest.any && *newest.any >= id)
        return std::nullopt;
    // The new capture's ids, its chat and whichever of them the library already holds, anywhere.
    auto before = TRY(indexed_captures(library, id));
    if (!before)
        return std::nullopt;
    if (before->paths.contains(id))
        return TRY(open_stored(library, project_id, std::move(*before), id));
    auto after = TRY(stored_from_index(library, project_id, id, fresh, *before, index_days));
    if (!after)
        return std::nullopt;
    return TRY(selected_workspace(project_id, std::move(*after), std::move(fresh)));
}

ampora::Result<Workspace> library_workspace(store::Library& library, const DayIndexer& index_days)
{
    auto choose = [&]() -> ampora::Result<std::optional<Workspace>> {
        // As in opening a capture: a few thousand small values made and none kept.
        ampora::json::node_memory::DocumentRegion region;
        return chosen_from_index(library);
    };
    if (auto chosen = TRY(choose()))
        return std::move(*chosen);
    // A library without its built-in capture gets it as a new capture is stored, and chooses again.
    // Stored outside the region: the index the store keeps is made then.
    if (TRY(bundled_stored(library, index_days))) {
        if (auto chosen = TRY(choose()))
            return std::move(*chosen);
    }
    if (bring_indexes_up_to_date(library)) {
        if (auto chosen = TRY(choose()))
            return std::move(*chosen);
    }
    auto [project, snapshot] = TRY(project_library(library));
    return workspace_in_project(library, project, std::move(snapshot), std::nullopt, index_days);
}

}

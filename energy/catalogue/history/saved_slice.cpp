// Reading one saved capture for the reading history: the day index first, the file only when needed.
#include "energy/catalogue/history/saved_slice.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"

#include <algorithm>

namespace quillon_lib::library::energy::history {

namespace {

constexpr std::string_view changed = "The snapshot changed during the history request.";

Skipped skipped(std::string reason) { return Skipped { std::move(reason) }; }

}

SliceOutcome saved_slice(const files::Dir& project, std::string_view item_id, std::string_view path, Scope scope,
    std::string_view place, const Period& period)
{
    auto parent = project.parent_if_present(path);
    if (!parent)
        return skipped(parent.error().message);
    if (!*parent)
        return skipped("The parent folder no longer exists.");
    const files::Dir& folder = (*parent)->folder;
    auto file = folder.file((*parent)->leaf);
    if (!file)
        return skipped(file.error().message);
    const files::Status before = file->status();
    const std::string revision = fingerprint(before);

    auto index = stored_date_index(folder, item_id);
    bool valid_index = index && index->revision == revision;
    if (valid_index && std::ranges::none_of(index->days, [&](const std::string& day) { return period.holds(day); }))
        return NothingInPeriod {};

    if (before.size > capture_limit)
        return skipped("Snapshot exceeds the supported size.");
    auto bytes = file->read(capture_limit + 1);
    if (!bytes)
        return skipped(bytes.error().message);
    if (bytes->size() != before.size)
        return skipped(std::string(changed));
    auto after = files::status_of(file->fd());
    if (!after)
        return skipped(after.error().message);
    if (fingerprint(*after) != revision)
        return skipped(std::string(changed));
    auto snapshot = checked_capture(item_id, *bytes);
    if (!snapshot)
        return skipped(snapshot.error().message);
    if (!valid_index)
        index_capture(folder, item_id, before, *bytes, *snapshot);
    if (auto cut = slice(std::move(*snapshot), scope, place, period))
        return std::move(*cut);
    return NothingInPeriod {};
}

}

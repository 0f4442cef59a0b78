#include "energy/catalogue/catalogue_operations.h"

#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/summary_cache.h"
#include "library/access.h"
#include "platform/json/node_allocator.h"

namespace quillon_lib::library::energy {

void keep_summaries(const ampora::shell::Application& app)
{
    const auto& cache = app.folders().cache;
    if (!cache.empty())
        SummaryCache::shared().use_folder(cache);
}

ampora::Result<std::vector<SnapshotEntry>> list_energy_snapshots(ampora::shell::Application& app)
{
    keep_summaries(app);
    return library::access(
        app, std::nullopt, [](store::Library& library) -> ampora::Result<std::vector<SnapshotEntry>> {
            auto [project, snapshot] = TRY(capture_library(library));
            return catalogue(library, project, snapshot);
        });
}

ampora::Result<Workspace> open_capture(store::Library& library, std::string_view id)
{
    // An open reads and writes a few thousand small values and keeps none. In a library of years
    // of captures the C allocator's free lists are long and scattered, and walking them cost as
    // much as the open itself; values laid in a region of their own cost the same at any size.
    ampora::json::node_memory::DocumentRegion region;
    auto [project, snapshot] = TRY(capture_library(library, id));
    return open_stored(library, project, std::move(snapshot), id);
}

ampora::Result<Workspace> open_energy_snapshot(ampora::shell::Application& app, std::string_view id)
{
    return library::access(app, std::nullopt, [&](store::Library& library) { return open_capture(library, id); });
}

ampora::Result<std::vector<SnapshotEntry>> set_energy_snapshots_archived(
    ampora::shell::Application& app, const std::vector<std::string>& ids, bool archived)
{
    keep_summaries(app);
    return library::access(
        app, std::nullopt, [&](store::Library& library) { return set_group_archived(library, ids, archived); });
}

}

// Commands of the energy snapshots, sources and catalogue.
#include "app/command.h"

#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/generation_context/url.h"
#include "energy/catalogue/hourly/day_json.h"
#include "energy/catalogue/hourly/served_day.h"
#include "energy/catalogue/hourly/store.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/summary_cache.h"
#include "energy/catalogue/workspace.h"
#include "energy/snapshot/published_day.h"
#include "energy/snapshot/snapshot_json.h"
#include "energy/sources/fetch_public.h"
#include "library/access.h"
#include "platform/paths/folders.h"

namespace quillon_lib::commands {

namespace {

namespace catalogue = library::energy;
using library::store::Library;

// What writes the day index of a capture just stored, beside its file.
catalogue::DayIndexer capture_day_index() { return {}; }

Reply entries_reply(Result<std::vector<catalogue::SnapshotEntry>> entries)
{
    if (!entries)
        return std::unexpected(std::move(entries).error());
    return catalogue::reply_json(*entries);
}

Reply workspace_reply(Result<catalogue::Workspace> workspace)
{
    if (!workspace)
        return std::unexpected(std::move(workspace).error());
    return Answer::written(workspace->json_text());
}

// The catalogue's summaries are kept in the cache folder too.
void keep_summaries(Invocation& invocation)
{
    const auto& cache = invocation.app().folders().cache;
    if (!cache.empty())
        catalogue::SummaryCache::shared().use_folder(cache);
}

Reply list_energy_snapshots(Invocation& invocation)
{
    keep_summaries(invocation);
    return entries_reply(library::access(
        invocation.app(), std::nullopt, [](Library& library) -> Result<std::vector<catalogue::SnapshotEntry>> {
            auto [project, snapshot] = TRY(catalogue::project_library(library));
            return catalogue::catalogue(library, project, snapshot);
        }));
}

Reply energy_workspace(Invocation& invocation)
{
    return workspace_reply(
        library::access(invocation.app(), std::nullopt, [](Library& library) -> Result<catalogue::Workspace> {
            auto [project, snapshot] = TRY(catalogue::project_library(library));
            return catalogue::workspace_in_project(
                library, project, std::move(snapshot), std::nullopt, capture_day_index());
        }));
}

Reply open_energy_snapshot(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    return workspace_reply(
        library::access(invocation.app(), std::nullopt, [&](Library& library) -> Result<catalogue::Workspace> {
            auto [project, snapshot] = TRY(catalogue::project_library(library));
            return catalogue::open_stored(library, project, std::move(snapshot), id);
        }));
}

Reply archive(Invocation& invocation, const std::vector<std::string>& ids, bool archived)
{
    keep_summaries(invocation);
    return entries_reply(library::access(invocation.app(), std::nullopt,
        [&](Library& library) { return catalogue::set_group_archived(library, ids, archived); }));
}

Reply set_energy_snapshot_archived(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    auto archived = TRY(invocation.args().flag("archived"));
    return archive(invocation, { id }, archived);
}

Reply set_energy_snapshots_archived(Invocation& invocation)
{
    auto ids = TRY(invocation.args().texts("ids"));
    auto archived = TRY(invocation.args().flag("archived"));
    return archive(invocation, ids, archived);
}

Reply delete_energy_snapshots(Invocation& invocation)
{
    keep_summaries(invocation);
    auto ids = TRY(invocation.args().texts("ids"));
    auto active = TRY(invocation.args().text("activeId"));
    return entries_reply(library::access(invocation.app(), std::nullopt,
        [&](Library& library) { return catalogue::delete_snapshots(library, ids, active); }));
}

// The file is found and opened under the library lock and read after it is released: the read
// of up to 256 MiB holds no other library operation back.
Reply read_cited_energy_snapshot(Invocation& invocation)
{
    auto project = TRY(invocation.args().text("project"));
    auto id = TRY(invocation.args().text("id"));
    auto file = TRY(library::access(
        invocation.app(), std::nullopt, [&](Library& library) { return catalogue::cited_file(library, project, id); }));
    auto capture = TRY(catalogue::read_cited_file(std::move(file), id));
    return Answer::written(energy_snapshot::write_snapshot(capture, ampora::json::Layout::Compact));
}

// The published day as a JSON string; a body that fails in an unexpected way has not checked it.
Reply latest_complete_electricity_day(Invocation&)
{
    try {
        return to_reply(energy_snapshot::published_electricity_day());
    } catch (...) {
        return std::unexpected(ampora::Error { "Could not check the published electricity day." });
    }
}

// The stored or freshly fetched hourly day in the day file's own form; null when it has no readings.
Reply energy_hourly_day(Invocation& invocation)
{
    auto day = invocation.args().text("day");
    if (!day)
        return std::unexpected(std::move(day).error());
    auto refresh = invocation.args().flag("refresh");
    if (!refresh)
        return std::unexpected(std::move(refresh).error());
    std::filesystem::path app_data = invocation.app().folders().app_data;
    if (app_data.empty()) {
        auto folders = ampora::paths::resolve_folders(invocation.app().config().identifier);
        if (!folders)
            return std::unexpected(ampora::Error { "Ampora could not find its data folder." });
        app_data = folders->app_data;
    }
    try {
        auto served = energy_hourly::hourly_day(energy_hourly::store_dir(app_data), *day,
            *refresh ? energy_hourly::Refresh::Yes : energy_hourly::Refresh::No, ampora::Clock::system(),
            energy_hourly::proxy_fetch());
        if (!served)
            return std::unexpected(std::move(served).error());
        if (!*served)
            return json::Value(nullptr);
        return energy_hourly::day_json(**served);
    } catch (...) {
        return std::unexpected(ampora::Error { "Could not read the hourly readings." });
    }
}

// The public power-generation service's record of one country and day, answered as it came.
Reply request_generation_context(Invocation& invocation)
{
    auto country = invocation.args().text("country");
    if (!country)
        return std::unexpected(std::move(country).error());
    auto day = invocation.args().text("day");
    if (!day)
        return std::unexpected(std::move(day).error());
    auto address = generation_context::url(*country, *day);
    if (!address)
        return std::unexpected(std::move(address).error());
    return to_reply(energy_snapshot::supplemental::fetch_public(*address));
}

}

std::vector<Command> energy_commands()
{
    return {
        blocking("latest_complete_electricity_day", latest_complete_electricity_day),
        not_built("zenthal_latest_prices", Runs::BlockingPool),
        not_built("request_netz_projection", Runs::BlockingPool),
        blocking("delete_energy_snapshots", delete_energy_snapshots),
        blocking("energy_hourly_day", energy_hourly_day),
        blocking("energy_workspace", energy_workspace),
        blocking("list_energy_snapshots", list_energy_snapshots),
        blocking("open_energy_snapshot", open_energy_snapshot),
        not_built("provider_reading_history", Runs::BlockingPool),
        blocking("read_cited_energy_snapshot", read_cited_energy_snapshot),
        not_built("refresh_energy_source", Runs::BlockingPool),
        not_built("refresh_energy_workspace", Runs::BlockingPool),
        not_built("request_energy_day", Runs::Task),
        blocking("request_generation_context", request_generation_context),
        not_built("saved_reading_history", Runs::BlockingPool),
        blocking("set_energy_snapshot_archived", set_energy_snapshot_archived),
        blocking("set_energy_snapshots_archived", set_energy_snapshots_archived),
    };
}

}

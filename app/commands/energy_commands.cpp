// Commands of the energy snapshots, sources and catalogue.
#include "app/command.h"
#include "app/commands/energy_day.h"
#include "app/device_settings/device_settings.h"

#include "energy/catalogue/capture_progress.h"
#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/catalogue_operations.h"
#include "energy/catalogue/day_request.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/generation_context/url.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/reading_history.h"
#include "energy/catalogue/indexed_workspace.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/workspace.h"
#include "energy/hourly/day_json.h"
#include "energy/hourly/served_day.h"
#include "energy/hourly/store.h"
#include "energy/records/dated.h"
#include "energy/records/snapshot_json.h"
#include "energy/snapshot/day_capture.h"
#include "energy/snapshot/latest_capture.h"
#include "energy/snapshot/published_day.h"
#include "energy/snapshot/source_refresh.h"
#include "energy/sources/fetch_public.h"
#include "energy/sources/netz_projection.h"
#include "energy/sources/zenthal_prices.h"
#include "library/access.h"
#include "platform/runtime/allocator.h"
#include "platform/runtime/runtime.h"
#include "platform/text/utf8.h"

namespace quillon_lib::commands {

namespace {

namespace catalogue = library::energy;
using library::store::Library;

// Each stored capture gets its day index beside it, so a reading history skips captures of other days.
catalogue::DayIndexer capture_day_index()
{
    return [](const library::files::Dir& folder, std::string_view item_id, const library::files::Status& status,
               std::string_view bytes, const energy_snapshot::EnergySnapshot& capture) -> Result<void> {
        library::energy::history::index_capture(folder, item_id, status, bytes, capture);
        return {};
    };
}

Reply entries_reply(Result<std::vector<catalogue::SnapshotEntry>> entries)
{
    if (!entries)
        return std::unexpected(std::move(entries).error());
    return Answer::written(catalogue::json_text(*entries, ampora::json::KeyOrder::AsHeld));
}

Reply workspace_reply(Result<catalogue::Workspace> workspace)
{
    if (!workspace)
        return std::unexpected(std::move(workspace).error());
    return Answer::written(workspace->json_text());
}

Reply list_energy_snapshots(Invocation& invocation)
{
    return entries_reply(catalogue::list_energy_snapshots(invocation.app()));
}

Reply energy_workspace(Invocation& invocation)
{
    auto reply = workspace_reply(library::access(invocation.app(), std::nullopt,
        [](Library& library) { return catalogue::library_workspace(library, capture_day_index()); }));
    // When the indexes could not say and the whole library was listed to choose, that snapshot is
    // freed by now: for a library of years of captures a hundred megabytes, which would otherwise
    // stay resident.
    ampora::runtime::return_freed_memory();
    return reply;
}

Reply open_energy_snapshot(Invocation& invocation)
{
    auto id = TRY(invocation.args().text("id"));
    return workspace_reply(catalogue::open_energy_snapshot(invocation.app(), id));
}

Reply archive(Invocation& invocation, const std::vector<std::string>& ids, bool archived)
{
    return entries_reply(catalogue::set_energy_snapshots_archived(invocation.app(), ids, archived));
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
    catalogue::keep_summaries(invocation.app());
    auto ids = TRY(invocation.args().texts("ids"));
    auto active = TRY(invocation.args().text("activeId"));
    auto entries = library::access(invocation.app(), std::nullopt,
        [&](Library& library) { return catalogue::delete_snapshots(library, ids, active); });
    // What the library held of the deleted captures' items goes back to the system.
    ampora::runtime::return_freed_memory();
    return entries_reply(std::move(entries));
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
    auto day = TRY(invocation.args().text("day"));
    auto refresh = TRY(invocation.args().flag("refresh"));
    auto served = TRY(energy_hourly::hourly_day(
        invocation.app(), day, refresh ? energy_hourly::Refresh::Yes : energy_hourly::Refresh::No));
    if (!served)
        return json::Value(nullptr);
    return energy_hourly::day_json(*served);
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

// Runs `job` on the blocking pool; a job that ends without an answer gives `stopped`.
template<typename Job>
boost::asio::awaitable<Reply> on_blocking_pool(Job job, std::string_view stopped)
{
    std::optional<Reply> reply;
    try {
        reply.emplace(co_await ampora::runtime::run_blocking(std::move(job)));
    } catch (...) {
        co_return std::unexpected(ampora::Error { std::string(stopped) });
    }
    co_return std::move(*reply);
}

// The live-price service's latest per-zone daily averages, zones in byte order.
boost::asio::awaitable<Reply> zenthal_latest_prices(Invocation&)
{
    co_return co_await on_blocking_pool(
        []() -> Reply {
            auto latest = zenthal::latest_prices(ampora::Clock::system());
            if (!latest)
                return std::unexpected(std::move(latest).error());
            return latest->to_json();
        },
        zenthal::unreachable_text);
}

constexpr std::array<Variant<netztransparenz::Fuel>, 3> fuel_variants { {
    { netztransparenz::fuel_table[0].json_name, netztransparenz::Fuel::Solar },
    { netztransparenz::fuel_table[1].json_name, netztransparenz::Fuel::WindOnshore },
    { netztransparenz::fuel_table[2].json_name, netztransparenz::Fuel::WindOffshore },
} };

constexpr std::array<Variant<netztransparenz::Product>, 2> product_variants { {
    { "betrieblich", netztransparenz::Product::Betrieblich },
    { "qualitaetsgesichert", netztransparenz::Product::Qualitaetsgesichert },
} };

// The blocking job of one projection request, once its arguments and day have passed their checks.
Result<std::function<Reply()>> netz_projection_job(Invocation& invocation)
{
    auto day_text = TRY(invocation.args().text("day"));
    auto fuel = TRY(invocation.args().choice<netztransparenz::Fuel>("fuel", fuel_variants));
    auto product = TRY(invocation.args().choice<netztransparenz::Product>("product", product_variants));
    auto day = TRY(energy_snapshot::dated::validate_requested_day(day_text));
    auto url = TRY(netztransparenz::data_url(day, fuel, product));
    return std::function<Reply()>([day, url]() -> Reply {
        auto projection = netztransparenz::load(
            day, url, netztransparenz::client_id(), netztransparenz::client_secret(), ampora::Clock::system());
        if (!projection)
            return std::unexpected(std::move(projection).error());
        return projection->to_json();
    });
}

// One day's projection of one fuel and product for the four control areas, after one sign-in.
boost::asio::awaitable<Reply> request_netz_projection(Invocation& invocation)
{
    auto job = netz_projection_job(invocation);
    if (!job)
        co_return std::unexpected(std::move(job).error());
    co_return co_await on_blocking_pool(std::move(*job), "The Netztransparenz request stopped.");
}

// One job of a capture command on the blocking pool; a job the runtime stops answers why.
template<typename Job>
boost::asio::awaitable<std::invoke_result_t<Job&>> pool_job(Job job)
{
    std::optional<std::invoke_result_t<Job&>> result;
    try {
        result.emplace(co_await ampora::runtime::run_blocking(std::move(job)));
    } catch (const std::exception& stopped) {
        result.emplace(std::unexpected(ampora::Error { stopped.what() }));
    } catch (...) {
        result.emplace(std::unexpected(ampora::Error { "The capture job stopped." }));
    }
    co_return std::move(*result);
}

// The same, after which what the job's worker threads freed goes back to the system rather than
// staying resident. Giving it back visits every free block of the heap, thousands of them beside
// the index of years of captures, so a job that frees little goes through pool_job instead.
template<typename Job>
boost::asio::awaitable<std::invoke_result_t<Job&>> capture_job(Job job)
{
    auto result = co_await pool_job(std::move(job));
    ampora::runtime::return_freed_memory();
    co_return result;
}

// Every job below is a named value: g++ 12 destroys a lambda made inside co_await twice.

// What the first library job of a capture command hands on. While `lock` is open no other
// request for the day runs; it closes with this value, so every way out of the task releases it.
struct Prepared {
    std::string project;
    std::string root;
    std::optional<library::files::Dir> lock;
    std::optional<energy_snapshot::EnergySnapshot> base;
};

// The library's root as its snapshots name it, which a later job checks it still works in.
std::string library_root(const Library& library) { return ampora::utf8::lossy(library.root().native()); }

Result<Prepared> locked_day(Library& library, std::string_view day)
{
    catalogue::DayLock lock = TRY(catalogue::request_lock(library, day));
    return Prepared { std::move(lock.project), library_root(library), std::move(lock.folder), std::nullopt };
}

// Saves the new capture (moved from) into the library the first job saw, never into another
// opened since.
boost::asio::awaitable<Result<catalogue::Workspace>> save_job(
    ampora::shell::Application& app, const Prepared& prepared, energy_snapshot::EnergySnapshot& capture)
{
    auto job = [&app, &prepared, &capture] {
        return library::access(app, prepared.root, [&](Library& library) {
            return catalogue::save_requested_snapshot(
                library, prepared.project, std::move(capture), capture_day_index());
        });
    };
    auto saved = co_await capture_job(std::move(job));
    co_return saved;
}

// Saves a capture taken under the day's lock, lets go of the day whatever the outcome, and tells
// the page once the capture is stored.
boost::asio::awaitable<Result<catalogue::Workspace>> save_and_announce(
    ampora::shell::Application& app, Prepared& prepared, energy_snapshot::EnergySnapshot& capture)
{
    auto saved = co_await save_job(app, prepared, capture);
    prepared.lock.reset();
    if (saved)
        catalogue::snapshots_changed(app);
    co_return saved;
}

}

// A day captured from every enabled source, stored as a new capture and opened.
boost::asio::awaitable<Result<catalogue::Workspace>> request_day_capture(
    ampora::shell::Application& app, std::string day)
{
    auto lock_job = [&app, &day] {
        return library::access(app, std::nullopt, [&](Library& library) { return locked_day(library, day); });
    };
    auto prepared = co_await capture_job(std::move(lock_job));
    if (!prepared)
        co_return std::unexpected(std::move(prepared).error());
    auto settings = co_await device_settings::enabled_sources(app);
    if (!settings)
        co_return std::unexpected(std::move(settings).error());
    auto day_job = [&app, &day, &settings] {
        return energy_snapshot::dated::capture_scoped(
            day, *settings, std::nullopt, catalogue::capture_progress(app, day, "all"));
    };
    auto capture = co_await capture_job(std::move(day_job));
    if (!capture)
        co_return std::unexpected(std::move(capture).error());
    auto saved = co_await save_and_announce(app, *prepared, *capture);
    if (!saved)
        co_return std::unexpected(std::move(saved).error());
    catalogue::SnapshotEntry entry = saved->capture_summary();
    if (!catalogue::reported_readings(entry))
        co_return std::unexpected(ampora::Error { catalogue::no_readings_text(entry) });
    co_return std::move(*saved);
}

namespace {

boost::asio::awaitable<Reply> request_energy_day(Invocation& invocation)
{
    auto date = invocation.args().text("date");
    if (!date)
        co_return std::unexpected(std::move(date).error());
    auto saved = co_await request_day_capture(invocation.app(), std::move(*date));
    co_return workspace_reply(std::move(saved));
}

// The latest data of every enabled source, stored when it is newer than every stored latest
// capture; answers the workspace to show. It takes no day lock and sends no event.
boost::asio::awaitable<Reply> refresh_energy_workspace(Invocation& invocation)
{
    ampora::shell::Application& app = invocation.app();
    auto project_job = [&app] {
        return library::access(app, std::nullopt, [](Library& library) -> Result<Prepared> {
            return Prepared { TRY(catalogue::energy_project_id(library)), library_root(library), std::nullopt,
                std::nullopt };
        });
    };
    // Finding the project frees next to nothing and a latest capture that failed held no feed of
    // size: only the save's job gives memory back, what the capture's workers freed with its own.
    auto prepared = co_await pool_job(std::move(project_job));
    if (!prepared)
        co_return std::unexpected(std::move(prepared).error());
    auto settings = co_await device_settings::enabled_sources(app);
    if (!settings)
        co_return std::unexpected(std::move(settings).error());
    auto latest_job = [&settings] { return energy_snapshot::run_latest_capture(*settings); };
    auto capture = co_await pool_job(std::move(latest_job));
    if (!capture)
        co_return std::unexpected(std::move(capture).error());
    auto saved = co_await save_job(app, *prepared, *capture);
    co_return workspace_reply(std::move(saved));
}

// One source of a day captured again, into the stored capture named by `id` when there is one;
// the result is a new capture beside it. Answers the new capture's catalogue entry.
boost::asio::awaitable<Reply> refresh_energy_source(Invocation& invocation)
{
    auto date = invocation.args().text("date");
    if (!date)
        co_return std::unexpected(std::move(date).error());
    auto source = invocation.args().text("source");
    if (!source)
        co_return std::unexpected(std::move(source).error());
    auto id = invocation.args().optional_text("id");
    if (!id)
        co_return std::unexpected(std::move(id).error());
    ampora::shell::Application& app = invocation.app();
    std::string day = std::move(*date);
    std::string key = std::move(*source);
    auto lock_job = [&app, &day, &id] {
        return library::access(app, std::nullopt, [&](Library& library) -> Result<Prepared> {
            Prepared locked = TRY(locked_day(library, day));
            if (*id)
                locked.base = TRY(catalogue::open_capture(library, **id)).snapshot;
            return locked;
        });
    };
    auto prepared = co_await capture_job(std::move(lock_job));
    if (!prepared)
        co_return std::unexpected(std::move(prepared).error());
    auto settings = co_await device_settings::enabled_sources(app);
    if (!settings)
        co_return std::unexpected(std::move(settings).error());
    auto refresh_job = [&app, &day, &key, &settings, &prepared] {
        return energy_snapshot::source_refresh::refresh_source(
            day, key, *settings, std::move(prepared->base), catalogue::capture_progress(app, day, key));
    };
    auto refreshed = co_await capture_job(std::move(refresh_job));
    if (!refreshed)
        co_return std::unexpected(std::move(refreshed).error());
    auto saved = co_await save_and_announce(app, *prepared, *refreshed);
    if (!saved)
        co_return std::unexpected(std::move(saved).error());
    co_return Answer::written(catalogue::json_text(saved->capture_summary(), ampora::json::KeyOrder::AsHeld));
}

namespace history = library::energy::history;

constexpr Variant<history::Scope> scopes[] = {
    { "country", history::Scope::Country },
    { "zone", history::Scope::Zone },
    { "border", history::Scope::Border },
};

constexpr Variant<history::Provider> providers[] = {
    { "agsi", history::Provider::Agsi },
    { "alsi", history::Provider::Alsi },
    { "zone-power", history::Provider::ZonePower },
    { "country-power", history::Provider::CountryPower },
    { "zone-price", history::Provider::ZonePrice },
    { "country-price", history::Provider::CountryPrice },
};

// Slices of one place and period from every saved capture; the captures are read outside the
// library lock.
Reply saved_reading_history(Invocation& invocation)
{
    const Arguments& args = invocation.args();
    auto scope = TRY(args.choice<history::Scope>("scope", scopes));
    auto place = TRY(args.text("place"));
    auto from = TRY(args.text("from"));
    auto to = TRY(args.text("to"));
    auto period = TRY(history::checked_period(from, to, ampora::Clock::system()));
    TRY(history::checked_area(place));
    history::Locations found = TRY(library::access(invocation.app(), std::nullopt,
        [](library::store::Library& library) { return history::locations(library, history::Verify::Yes); }));
    return Answer::written(history::saved_history(std::move(found), scope, place, period));
}

// One provider series of one area and period, from its saved range or the data proxy.
Reply provider_reading_history(Invocation& invocation)
{
    const Arguments& args = invocation.args();
    auto provider = TRY(args.choice<history::Provider>("provider", providers));
    auto place = TRY(args.text("place"));
    auto from = TRY(args.text("from"));
    auto to = TRY(args.text("to"));
    auto refresh = TRY(args.optional_flag("refresh"));
    const ampora::Clock& clock = ampora::Clock::system();
    auto route = TRY(history::route(provider, place, from, to, clock));
    std::string slot = history::cache_slot(route.file_name);
    history::RangeFolders folders = TRY(library::access(invocation.app(), std::nullopt,
        [&slot](library::store::Library& library) { return history::range_folders(library, slot); }));
    return to_reply(history::range_request(folders.range, folders.slot, provider, place, route, refresh.value_or(false),
        clock, energy_hourly::proxy_fetch()));
}

}

std::vector<Command> energy_commands()
{
    return {
        blocking("latest_complete_electricity_day", latest_complete_electricity_day),
        Command { "zenthal_latest_prices", Runs::BlockingPool, TaskBody(zenthal_latest_prices) },
        Command { "request_netz_projection", Runs::BlockingPool, TaskBody(request_netz_projection) },
        blocking("delete_energy_snapshots", delete_energy_snapshots),
        blocking("energy_hourly_day", energy_hourly_day),
        blocking("energy_workspace", energy_workspace),
        blocking("list_energy_snapshots", list_energy_snapshots),
        blocking("open_energy_snapshot", open_energy_snapshot),
        blocking("provider_reading_history", provider_reading_history),
        blocking("read_cited_energy_snapshot", read_cited_energy_snapshot),
        Command { "refresh_energy_source", Runs::BlockingPool, TaskBody(refresh_energy_source) },
        Command { "refresh_energy_workspace", Runs::BlockingPool, TaskBody(refresh_energy_workspace) },
        task("request_energy_day", request_energy_day),
        blocking("request_generation_context", request_generation_context),
        blocking("saved_reading_history", saved_reading_history),
        blocking("set_energy_snapshot_archived", set_energy_snapshot_archived),
        blocking("set_energy_snapshots_archived", set_energy_snapshots_archived),
    };
}

}

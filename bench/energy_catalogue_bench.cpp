// The snapshot list and the open of one capture over a library of daily captures of about 3 MB,
// beside the strict JSON reader alone on the same files. AMPORA_BENCH_CAPTURES sets how many
// captures (1,095 is three years; the default keeps a run short). AMPORA_BENCH_FOLDER names a
// folder to keep the generated libraries in (the series' under "series-<count>", 5.5 GB in all), so
// later runs skip the setup.
#include "bench/day_indexes.h"
#include "bench/europe_capture.h"
#include "bench/process_memory.h"
#include "bench/stopwatch.h"
#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/summary_cache.h"
#include "energy/catalogue/workspace.h"
#include "library/store/library.h"
#include "platform/runtime/allocator.h"
#include "platform/time/utc.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace catalogue = quillon_lib::library::energy;
namespace store = quillon_lib::library::store;
namespace fs = std::filesystem;

fs::path base_folder(const quillon_lib::library::testing::TempFolder& temp)
{
    const char* kept = std::getenv("AMPORA_BENCH_FOLDER");
    return kept && *kept ? fs::path(kept) : temp.path();
}

struct Captures {
    quillon_lib::library::testing::TempFolder temp_folder;
    fs::path base;
    std::string project;
    std::vector<fs::path> files;
    std::string last_id;
    // Opened once the captures are written, as a new process opens it: nothing of the writing kept.
    store::Library library;

    Captures(size_t count, fs::path folder)
        : base(std::move(folder))
        , library(write(count))
    {
    }

private:
    fs::path write(size_t count)
    {
        fs::path root = base / "Library";
        fs::create_directories(root);
        store::Library writer { root };
        auto [id, snapshot] = catalogue::project_library(writer).value();
        project = id;
        auto capture = ampora::bench::europe(3u << 20);
        auto first = ampora::utc::parse_day("2024-01-01").value();
        bool stale = false;
        for (size_t day = 0; day < count; ++day) {
            std::string date = ampora::utc::format_day(first + std::chrono::days(day));
            capture.requestedDay = date;
            capture.capturedAt = date + "T06:00:00.000000000Z";
            std::string key = "day-" + date + "-" + date + "T06-00-00.000000000Z";
            last_id = "disk-item-energy-capture-" + key;
            files.push_back(root / "European energy/Sources/Captures" / key / "Europe.json");
            // A kept library already holds this day's capture from an earlier run.
            if (fs::exists(files.back())) {
                stale = true;
                continue;
            }
            if (std::exchange(stale, false))
                snapshot = catalogue::project_library(writer).value().snapshot;
            snapshot
                = catalogue::add_capture(writer, project, snapshot, capture, catalogue::ChatRow::Without, {}).value();
        }
        return root;
    }
};

Captures& captures()
{
    size_t count = 40;
    if (const char* wanted = std::getenv("AMPORA_BENCH_CAPTURES"))
        count = std::stoul(wanted);
    static quillon_lib::library::testing::TempFolder temp;
    static Captures held(count, base_folder(temp));
    return held;
}

// A library of `count` captures of its own, for the series (kept under AMPORA_BENCH_FOLDER too).
Captures& captures_of(size_t count)
{
    static std::map<size_t, std::unique_ptr<Captures>> made;
    static quillon_lib::library::testing::TempFolder temp;
    auto& held = made[count];
    if (!held)
        held = std::make_unique<Captures>(count, base_folder(temp) / ("series-" + std::to_string(count)));
    return *held;
}

std::string whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first listing, as list_energy_snapshots runs it: nothing kept from before.
void BM_CatalogueListFirst(benchmark::State& state)
{
    auto& held = captures();
    ampora::bench::reset_peak();
    for (auto _ : state) {
        state.PauseTiming();
        catalogue::SummaryCache::shared().retain(held.library.root().string(), {});
        state.ResumeTiming();
        auto [project, snapshot] = catalogue::capture_library(held.library).value();
        auto entries = catalogue::catalogue(held.library, project, snapshot);
        if (!entries)
            state.SkipWithError(entries.error().message.c_str());
        benchmark::DoNotOptimize(entries);
    }
    state.counters["captures"] = double(held.files.size());
    state.counters["peak_MiB"] = double(ampora::bench::status_kib("VmHWM:")) / 1024;
}
BENCHMARK(BM_CatalogueListFirst)->Unit(benchmark::kMillisecond);

// The first listing at 40, 160 and 640 captures against the smallest. Time: each size against the
// smallest listed in the same iteration, so that both meet the same load on a shared machine. Both
// count reading the library's indexes, which grow with the files and which the library then keeps.
// Memory: the peak above what the process held before, against the smallest's own run, the first of
// the series, when the process holds the least from earlier work; the indexes' peak and the listing's
// own (above the read indexes) are reported beside it. The captures have no day index, so each is
// read. Goals: 16x the captures take at most 15x the time, and the peak stays within 1.5x the
// smallest's: summaries are made one capture at a time.
constexpr size_t series_first = 40;
constexpr double series_time_goal = 15;
constexpr double series_memory_goal = 1.5;

struct FirstListing {
    double seconds = 0;
    // Above the resident size before the library was opened: reading its project indexes, which the
    // library then keeps for every later listing, and the two steps together.
    long index_peak_kib = 0;
    long whole_peak_kib = 0;
    // Above the resident size once the indexes are held: what the listing itself takes.
    long peak_kib = 0;
};

// A new process's first listing: the library opened afresh (its indexes read, as opening the workspace
// reads them), no summaries kept, and the memory earlier work freed given back.
FirstListing first_listing(const Captures& held, benchmark::State& state)
{
    // The listing before this one left day indexes to be written behind it: without them, this one
    // reads every capture again, as a first listing does.
    ampora::bench::drop_day_indexes(held.files);
    catalogue::SummaryCache::shared().retain(held.library.root().string(), {});
    ampora::runtime::return_freed_memory();
    ampora::bench::reset_peak();
    FirstListing listing;
    long before = ampora::bench::status_kib("VmRSS:");
    store::Library library { held.library.root() };
    listing.seconds = ampora::bench::seconds_of([&] {
        auto projects = library.projects(store::IndexUse::Take);
        if (!projects)
            return state.SkipWithError(projects.error().message.c_str());
        for (auto& project : *projects)
            std::move(project).return_index();
    });
    listing.index_peak_kib = ampora::bench::peak_above_kib(before);
    ampora::bench::reset_peak();
    long opened = ampora::bench::status_kib("VmRSS:");
    ampora::Result<std::vector<catalogue::SnapshotEntry>> entries;
    listing.seconds += ampora::bench::seconds_of([&] {
        auto [project, snapshot] = catalogue::capture_library(library).value();
        entries = catalogue::catalogue(library, project, snapshot);
    });
    listing.peak_kib = ampora::bench::peak_above_kib(opened);
    listing.whole_peak_kib = std::max(listing.index_peak_kib, opened - before + listing.peak_kib);
    if (!entries || entries->size() != held.files.size())
        state.SkipWithError("the listing does not name every capture");
    entries = {};
    return listing;
}

void BM_CatalogueListFirstSeries(benchmark::State& state)
{
    ampora::bench::use_program_allocator_policy();
    static long smallest_peak_kib = 0;
    const size_t count = size_t(state.range(0));
    auto& smallest = captures_of(series_first);
    auto& held = captures_of(count);
    std::vector<double> time_ratios;
    long peak_kib = 0;
    long index_peak_kib = 0;
    long whole_peak_kib = 0;
    long process_peak_kib = 0;
    for (auto _ : state) {
        FirstListing baseline = first_listing(smallest, state);
        FirstListing listing = first_listing(held, state);
        time_ratios.push_back(listing.seconds / baseline.seconds);
        peak_kib = std::max(peak_kib, listing.peak_kib);
        index_peak_kib = std::max(index_peak_kib, listing.index_peak_kib);
        whole_peak_kib = std::max(whole_peak_kib, listing.whole_peak_kib);
        process_peak_kib = std::max(process_peak_kib, ampora::bench::status_kib("VmHWM:"));
        state.SetIterationTime(listing.seconds);
    }
    if (count == series_first)
        smallest_peak_kib = std::max(whole_peak_kib, 1L);
    std::ranges::sort(time_ratios);
    double scale = double(count) / double(series_first);
    double time_ratio = time_ratios[time_ratios.size() / 2];
    double memory_ratio = smallest_peak_kib ? double(whole_peak_kib) / double(smallest_peak_kib) : 0;
    state.counters["captures"] = double(count);
    state.counters["peak_MiB_above_start"] = double(whole_peak_kib) / 1024;
    state.counters["index_peak_MiB"] = double(index_peak_kib) / 1024;
    state.counters["listing_peak_MiB"] = double(peak_kib) / 1024;
    state.counters["process_peak_MiB"] = double(process_peak_kib) / 1024;
    state.counters["time_ratio"] = time_ratio;
    // The goal is set at 16x the captures; smaller sizes are held to no more than their share of them.
    const double time_goal = scale >= 16 ? series_time_goal * scale / 16 : scale;
    state.counters["time_goal"] = time_goal;
    state.counters["memory_ratio"] = memory_ratio;
    state.counters["memory_goal"] = series_memory_goal;
    state.counters["goals_met"] = time_ratio <= time_goal && memory_ratio <= series_memory_goal;
}
BENCHMARK(BM_CatalogueListFirstSeries)
    ->ArgName("captures")
    ->Arg(series_first)
    ->Arg(series_first * 4)
    ->Arg(series_first * 16)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// A listing of unchanged captures, served from the kept summaries.
void BM_CatalogueListRepeat(benchmark::State& state)
{
    auto& held = captures();
    auto list = [&] {
        auto [project, snapshot] = catalogue::capture_library(held.library).value();
        return catalogue::catalogue(held.library, project, snapshot);
    };
    (void)list();
    for (auto _ : state) {
        auto entries = list();
        if (!entries)
            state.SkipWithError(entries.error().message.c_str());
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_CatalogueListRepeat)->Unit(benchmark::kMillisecond);

// The first listing of a new process: the kept summaries come back from the cache folder.
void BM_CatalogueListAfterRestart(benchmark::State& state)
{
    auto& held = captures();
    auto& cache = catalogue::SummaryCache::shared();
    fs::path kept = held.temp_folder.path() / "cache";
    auto list = [&] {
        auto [project, snapshot] = catalogue::capture_library(held.library).value();
        return catalogue::catalogue(held.library, project, snapshot);
    };
    cache.use_folder(kept);
    (void)list();
    for (auto _ : state) {
        state.PauseTiming();
        cache.retain(held.library.root().string(), {});
        cache.use_folder(held.temp_folder.path() / "elsewhere");
        state.ResumeTiming();
        cache.use_folder(kept);
        auto entries = list();
        if (!entries)
            state.SkipWithError(entries.error().message.c_str());
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_CatalogueListAfterRestart)->Unit(benchmark::kMillisecond);

void BM_CatalogueStrictReadOnly(benchmark::State& state)
{
    auto& held = captures();
    for (auto _ : state) {
        for (const auto& file : held.files) {
            auto value = ampora::json::read(whole(file));
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_CatalogueStrictReadOnly)->Unit(benchmark::kMillisecond);

// open_energy_snapshot's job: the energy project's captures, then the one capture read.
void BM_CatalogueOpenStored(benchmark::State& state)
{
    auto& held = captures();
    for (auto _ : state) {
        auto [project, snapshot] = catalogue::capture_library(held.library, held.last_id).value();
        auto workspace = catalogue::open_stored(held.library, project, std::move(snapshot), held.last_id);
        if (!workspace)
            state.SkipWithError(workspace.error().message.c_str());
        benchmark::DoNotOptimize(workspace);
    }
}
BENCHMARK(BM_CatalogueOpenStored)->Unit(benchmark::kMillisecond);

// The library snapshot alone, which every catalogue job starts from.
void BM_CatalogueLibrarySnapshot(benchmark::State& state)
{
    auto& held = captures();
    (void)held.library.snapshot();
    for (auto _ : state) {
        auto snapshot = held.library.snapshot();
        if (!snapshot)
            state.SkipWithError(snapshot.error().message.c_str());
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["items"] = double(held.library.snapshot().value().items.size());
}
BENCHMARK(BM_CatalogueLibrarySnapshot)->Unit(benchmark::kMillisecond);

void BM_CatalogueOpenStrictReadOnly(benchmark::State& state)
{
    auto& held = captures();
    for (auto _ : state) {
        auto value = ampora::json::read(whole(held.files.back()));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_CatalogueOpenStrictReadOnly)->Unit(benchmark::kMillisecond);

}

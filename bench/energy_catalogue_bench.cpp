// The snapshot list and the open of one capture over a library of daily captures of about 3 MB,
// beside the strict JSON reader alone on the same files. AMPORA_BENCH_CAPTURES sets how many
// captures (1,095 is three years; the default keeps a run short). AMPORA_BENCH_FOLDER names a
// folder to keep the generated library in, so later runs over the same count skip the setup.
#include "bench/europe_capture.h"
#include "bench/process_memory.h"
#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/summary_cache.h"
#include "energy/catalogue/workspace.h"
#include "library/store/library.h"
#include "platform/time/utc.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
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
    fs::path base = base_folder(temp_folder);
    store::Library library { base / "Library" };
    std::string project;
    std::vector<fs::path> files;
    std::string last_id;

    Captures()
    {
        fs::create_directories(base / "Library");
        size_t count = 40;
        if (const char* wanted = std::getenv("AMPORA_BENCH_CAPTURES"))
            count = std::stoul(wanted);
        auto [id, snapshot] = catalogue::project_library(library).value();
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
            files.push_back(base / "Library/European energy/Sources/Captures" / key / "Europe.json");
            // A kept library already holds this day's capture from an earlier run.
            if (fs::exists(files.back())) {
                stale = true;
                continue;
            }
            if (std::exchange(stale, false))
                snapshot = catalogue::project_library(library).value().snapshot;
            snapshot
                = catalogue::add_capture(library, project, snapshot, capture, catalogue::ChatRow::Without, {}).value();
        }
    }
};

Captures& captures()
{
    static Captures held;
    return held;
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

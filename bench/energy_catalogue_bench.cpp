// The snapshot list and the open of one capture over a library of daily captures of about 3 MB,
// beside the strict JSON reader alone on the same files. AMPORA_BENCH_CAPTURES sets how many
// captures (1,095 is three years; the default keeps a run short).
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

struct Captures {
    quillon_lib::library::testing::TempFolder temp;
    store::Library library { temp.path() / "Library" };
    std::string project;
    std::vector<fs::path> files;
    std::string last_id;

    Captures()
    {
        fs::create_directories(temp.path() / "Library");
        size_t count = 40;
        if (const char* wanted = std::getenv("AMPORA_BENCH_CAPTURES"))
            count = std::stoul(wanted);
        auto [id, snapshot] = catalogue::project_library(library).value();
        project = id;
        auto capture = ampora::bench::europe(3u << 20);
        auto first = ampora::utc::parse_day("2024-01-01").value();
        for (size_t day = 0; day < count; ++day) {
            std::string date = ampora::utc::format_day(first + std::chrono::days(day));
            capture.requestedDay = date;
            capture.capturedAt = date + "T06:00:00.000000000Z";
            snapshot
                = catalogue::add_capture(library, project, snapshot, capture, catalogue::ChatRow::Without, {}).value();
            std::string key = "day-" + date + "-" + date + "T06-00-00.000000000Z";
            last_id = "disk-item-energy-capture-" + key;
            files.push_back(temp.path() / "Library/European energy/Sources/Captures" / key / "Europe.json");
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

// The first listing: nothing kept from before.
void BM_CatalogueListFirst(benchmark::State& state)
{
    auto& held = captures();
    ampora::bench::reset_peak();
    for (auto _ : state) {
        state.PauseTiming();
        catalogue::SummaryCache::shared().retain(held.library.root().string(), {});
        state.ResumeTiming();
        auto snapshot = held.library.snapshot().value();
        auto entries = catalogue::catalogue(held.library, held.project, snapshot);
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
        auto snapshot = held.library.snapshot().value();
        return catalogue::catalogue(held.library, held.project, snapshot);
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
    fs::path kept = held.temp.path() / "cache";
    auto list = [&] {
        auto snapshot = held.library.snapshot().value();
        return catalogue::catalogue(held.library, held.project, snapshot);
    };
    cache.use_folder(kept);
    (void)list();
    for (auto _ : state) {
        state.PauseTiming();
        cache.retain(held.library.root().string(), {});
        cache.use_folder(held.temp.path() / "elsewhere");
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

void BM_CatalogueOpenStored(benchmark::State& state)
{
    auto& held = captures();
    for (auto _ : state) {
        auto snapshot = held.library.snapshot().value();
        auto workspace = catalogue::open_stored(held.library, held.project, std::move(snapshot), held.last_id);
        if (!workspace)
            state.SkipWithError(workspace.error().message.c_str());
        benchmark::DoNotOptimize(workspace);
    }
}
BENCHMARK(BM_CatalogueOpenStored)->Unit(benchmark::kMillisecond);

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

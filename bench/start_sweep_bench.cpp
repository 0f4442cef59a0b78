// The sweep of what killed day-index writes left, on a library of 3,650 capture folders that hold
// none (as nearly every start finds them), against a stat walk of the same folders timed in the
// same iteration: what the first library operation costs when it is not a listing, whose walk sweeps
// the folders as it reads them.
#include "bench/stat_walk.h"
#include "library/store/abandoned_temporaries.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

namespace fs = std::filesystem;
using quillon_lib::library::files::Create;
using quillon_lib::library::files::Dir;

// One project of `count` capture folders, each with a capture, two country files and its day index.
class CaptureFolders {
public:
    explicit CaptureFolders(int count)
    {
        const fs::path captures = root() / "Energy" / "Sources" / "Captures";
        for (int day = 0; day < count; ++day) {
            char key[40];
            std::snprintf(key, sizeof key, "2016-01-01T06-00-00.%09dZ", day);
            const fs::path folder = captures / key;
            const std::string day_index = std::string(".history-days-v1-disk-item-energy-capture-") + key + ".json";
            for (const std::string& name :
                { std::string("Europe.json"), std::string("DE.json"), std::string("FR.json"), day_index })
                quillon_lib::library::testing::write_file(folder / name, "{}");
        }
    }

    fs::path root() const { return m_temp.path() / "Library"; }

private:
    quillon_lib::library::testing::TempFolder m_temp;
};

void BM_StartSweepAgainstStatWalk(benchmark::State& state)
{
    static CaptureFolders library(3'650);
    auto root = Dir::root(library.root(), Create::No).value().value();
    double sweep_total = 0;
    double walk_total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        quillon_lib::library::store::sweep_capture_temporaries(root);
        auto swept = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ampora::bench::stat_walk(root.fd()));
        auto walked = std::chrono::steady_clock::now();
        sweep_total += std::chrono::duration<double>(swept - start).count();
        walk_total += std::chrono::duration<double>(walked - swept).count();
        state.SetIterationTime(std::chrono::duration<double>(swept - start).count());
    }
    const double runs = double(state.iterations());
    state.counters["sweep_ms"] = sweep_total / runs * 1000;
    state.counters["stat_walk_ms"] = walk_total / runs * 1000;
    state.counters["ratio"] = sweep_total / walk_total;
}
BENCHMARK(BM_StartSweepAgainstStatWalk)->Unit(benchmark::kMillisecond)->UseManualTime();

}

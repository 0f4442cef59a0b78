// Resident memory over many requested-day captures against the loopback data proxy and the fake companion:
// the peak, and what stays resident after the last capture. The second argument picks the allocator policy:
// 1 is the program's (arenas capped at start, freed pages handed back after each capture), 0 is glibc's own.
// A policy holds for the whole process, so run one at a time: --benchmark_filter='Captures/100/0$'.
#include "bench/process_memory.h"
#include "energy/snapshot/day_capture.h"
#include "energy/snapshot/neighbours.h"
#include "platform/runtime/allocator.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/fakes/fake_curl.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char* memory_bench_day = "2026-01-05";

void BM_RequestedDayCaptures(benchmark::State& state)
{
    const auto captures = state.range(0);
    const bool program_policy = state.range(1) == 1;
    if (program_policy)
        ampora::runtime::cap_allocator_arenas();
    ampora::fakes::DataProxy proxy(memory_bench_day);
    ampora::fakes::ProxyAt at(proxy.base());
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(".market-board.out",
        R"({"day": "2026-01-05", "mode": "stored-zones", "warnings": [], "zones": [], "borders": []})");
    quillon_lib::library::testing::TempFolder store;
    auto previous = quillon_lib::energy_snapshot::set_hourly_store(store.path() / "Hourly");
    for (auto _ : state) {
        const long before = ampora::bench::status_kib("VmRSS:");
        ampora::bench::reset_peak();
        for (int64_t capture = 0; capture < captures; ++capture) {
            auto snapshot = quillon_lib::energy_snapshot::dated::capture_scoped(memory_bench_day, {}, std::nullopt, {});
            if (!snapshot) {
                state.SkipWithError(snapshot.error().message.c_str());
                break;
            }
            benchmark::DoNotOptimize(snapshot);
            snapshot.value() = {};
            if (program_policy)
                ampora::runtime::return_freed_memory();
        }
        const long after = ampora::bench::status_kib("VmRSS:");
        state.counters["peak_MiB"] = double(ampora::bench::status_kib("VmHWM:")) / 1024.0;
        state.counters["after_MiB"] = double(after) / 1024.0;
        state.counters["growth_MiB"] = double(after - before) / 1024.0;
    }
    quillon_lib::energy_snapshot::set_hourly_store(previous);
}
BENCHMARK(BM_RequestedDayCaptures)
    ->ArgNames({ "captures", "policy" })
    ->Args({ 1, 1 })
    ->Args({ 100, 1 })
    ->Args({ 1, 0 })
    ->Args({ 100, 0 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}

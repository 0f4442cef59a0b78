// Reading and writing a 5 MB Europe.json (32 countries, a full market board, supplemental
// readings), beside the strict JSON reader alone on the same bytes and a plain compact dump.
#include "bench/europe_capture.h"
#include "energy/records/snapshot_json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

namespace json = ampora::json;
namespace energy = quillon_lib::energy_snapshot;
using ampora::bench::europe;

const energy::EnergySnapshot& europe_snapshot()
{
    static const energy::EnergySnapshot snapshot = europe(5u << 20);
    return snapshot;
}

const std::string& europe_text()
{
    static const std::string text = energy::write_snapshot(europe_snapshot(), json::Layout::Pretty);
    return text;
}

void BM_SnapshotRead(benchmark::State& state)
{
    const std::string& text = europe_text();
    for (auto _ : state) {
        auto snapshot = energy::read_snapshot(text);
        if (!snapshot)
            state.SkipWithError(snapshot.error().message.c_str());
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SnapshotRead)->Unit(benchmark::kMillisecond);

void BM_SnapshotStrictJsonReadOnly(benchmark::State& state)
{
    const std::string& text = europe_text();
    for (auto _ : state) {
        auto value = json::read(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SnapshotStrictJsonReadOnly)->Unit(benchmark::kMillisecond);

void BM_SnapshotWriteStored(benchmark::State& state)
{
    const auto& snapshot = europe_snapshot();
    for (auto _ : state) {
        std::string text = energy::write_snapshot(snapshot, json::Layout::Pretty);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SnapshotWriteStored)->Unit(benchmark::kMillisecond);

void BM_SnapshotWriteReply(benchmark::State& state)
{
    const auto& snapshot = europe_snapshot();
    for (auto _ : state) {
        std::string text = energy::write_snapshot(snapshot, json::Layout::Compact);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SnapshotWriteReply)->Unit(benchmark::kMillisecond);

// The same snapshot held as one JSON value, dumped compactly.
void BM_SnapshotPlainCompactDump(benchmark::State& state)
{
    static const json::Value value = json::read(europe_text()).value();
    for (auto _ : state) {
        std::string text = json::write(value);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_SnapshotPlainCompactDump)->Unit(benchmark::kMillisecond);

}

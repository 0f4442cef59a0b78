// Assembling a market board through the fake companion with 32 MiB of inputs and a 32 MiB board,
// beside the strict JSON reader alone on that board.
#include "energy/sources/board_inputs.h"
#include "tests/fakes/energy_provider.h"

#include "bench/process_memory.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace json = ampora::json;
namespace board = quillon_lib::energy_snapshot::board;

// An object of zones whose text is about `bytes` long.
std::string board_text(size_t bytes)
{
    // The result overshoots `bytes` a little: the size is tested only before a zone is added, so
    // the last zone and the closing brackets come on top. A `bytes` no longer than this opening
    // gives an empty zones array.
    std::string text = R"({"day":"2026-01-05","warnings":[],"zones":[)";
    for (size_t i = 0; text.size() < bytes; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"code":"Z)" + std::to_string(i) + R"(","countries":["AT"],"loadMw":[)";
        // The loads repeat from run to run and stay between 4000.5 and 4996.5. Zone 1 at hour 2
        // gives (7 + 26) % 997 = 33, written as 4033.5.
        for (int h = 0; h < 24; ++h)
            text += (h ? "," : "") + std::to_string(4000 + (i * 7 + h * 13) % 997) + ".5";
        text += "]}";
    }
    return text + "]}";
}

// Built on the first call and then shared, so callers take it before resetting the peak to keep
// its building out of their figures.
const std::string& big_board()
{
    static const std::string text = board_text(32u << 20);
    return text;
}

void BM_AssembleThroughCompanion(benchmark::State& state)
{
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(".out", big_board());
    board::BoardInputs inputs { .day = "2026-01-05" };
    inputs.gas = *json::read(board_text(16u << 20));
    inputs.published = *json::read(board_text(16u << 20));
    // Finds nothing for any route, so no stored hourly text enters the assembly.
    auto no_store = [](const json::Value&, quillon_lib::energy_hourly::Route) { return std::optional<std::string>(); };
    // Reset only once the inputs and the board exist, so the peak counts what assembling adds to
    // them.
    ampora::bench::reset_peak();
    long before = ampora::bench::status_kib("VmRSS:");
    for (auto _ : state) {
        auto assembled = inputs.assemble(no_store);
        if (!assembled)
            state.SkipWithError(assembled.error().message.c_str());
        benchmark::DoNotOptimize(assembled);
    }
    state.counters["peak_over_start_MiB"] = double(ampora::bench::peak_above_kib(before)) / 1024;
    // Twice the board's size stands for both directions: two inputs of 16 MiB going in and a board
    // of 32 MiB coming out.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big_board().size() * 2));
}
BENCHMARK(BM_AssembleThroughCompanion)->Unit(benchmark::kMillisecond)->Iterations(5);

// The input object alone: the compact text of the same 32 MiB of input documents.
void BM_CompanionInputAlone(benchmark::State& state)
{
    board::BoardInputs inputs { .day = "2026-01-05" };
    inputs.gas = *json::read(board_text(16u << 20));
    inputs.published = *json::read(board_text(16u << 20));
    for (auto _ : state) {
        std::string input = inputs.companion_input();
        benchmark::DoNotOptimize(input);
    }
}
BENCHMARK(BM_CompanionInputAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadBoardAlone(benchmark::State& state)
{
    const std::string& text = big_board();
    ampora::bench::reset_peak();
    long before = ampora::bench::status_kib("VmRSS:");
    for (auto _ : state) {
        // The value dies at the end of each pass, so freeing it is timed too and no two boards are
        // held at once.
        auto value = json::read(text);
        benchmark::DoNotOptimize(value);
    }
    state.counters["peak_over_start_MiB"] = double(ampora::bench::peak_above_kib(before)) / 1024;
}
BENCHMARK(BM_ReadBoardAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}

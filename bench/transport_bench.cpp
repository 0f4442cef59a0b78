// Round trip of one command over the loopback transport: HTTP request, dispatch, reply.
#include "bench/loopback.h"

#include <benchmark/benchmark.h>

namespace {

void round_trip(benchmark::State& state, const char* command, const char* body)
{
    static ampora::bench::Transport transport;
    static bool serving = (transport.serve(), true);
    benchmark::DoNotOptimize(serving);
    ampora::bench::Client client(transport);
    for (auto _ : state)
        benchmark::DoNotOptimize(client.invoke(command, body));
}

// Runs in place on the UI thread.
void BM_InPlaceCommandRoundTrip(benchmark::State& state)
{
    round_trip(state, "stop_chat_turn", R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
}

// Becomes a task on the runtime whose body runs on the blocking pool.
void BM_BlockingCommandRoundTrip(benchmark::State& state) { round_trip(state, "read_device_settings", "{}"); }

}

BENCHMARK(BM_InPlaceCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BlockingCommandRoundTrip)->UseRealTime();

// Round trip of one command over the loopback transport: HTTP request, dispatch, reply; beside a
// bare Beast server on a loopback socket that answers the same body, the floor under any round trip.
#include "bench/loopback.h"

#include <benchmark/benchmark.h>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

constexpr const char* in_place_command = "stop_chat_turn";
constexpr const char* in_place_body = R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})";

ampora::bench::Transport& transport()
{
    static ampora::bench::Transport transport;
    static bool serving = (transport.serve(), true);
    benchmark::DoNotOptimize(serving);
    return transport;
}

void round_trip(benchmark::State& state, const char* command, const char* body)
{
    ampora::bench::Client client(transport());
    for (auto _ : state)
        benchmark::DoNotOptimize(client.invoke(command, body));
}

// Runs in place on the UI thread.
void BM_InPlaceCommandRoundTrip(benchmark::State& state) { round_trip(state, in_place_command, in_place_body); }

// Becomes a task on the runtime whose body runs on the blocking pool.
void BM_BlockingCommandRoundTrip(benchmark::State& state) { round_trip(state, "read_device_settings", "{}"); }

// The same request to a server that only parses it and answers what the in-place command answers.
void BM_BareBeastRoundTrip(benchmark::State& state)
{
    static const std::string reply = ampora::bench::Client(transport()).invoke(in_place_command, in_place_body);
    static ampora::bench::BareServer server(reply);
    ampora::bench::Client client(server.port());
    for (auto _ : state)
        benchmark::DoNotOptimize(client.invoke(in_place_command, in_place_body));
}

}

BENCHMARK(BM_InPlaceCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BlockingCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_BareBeastRoundTrip)->UseRealTime();

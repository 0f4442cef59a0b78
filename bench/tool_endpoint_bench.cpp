// A turn's tool endpoint on one kept-alive connection: a tool call (an unknown tool, so two run
// events are logged and nothing else runs) and a ping, each beside a bare Beast server that answers
// the same request with the endpoint's own reply bytes, the floor under any round trip.
#include "agent/host/agent_host.h"
#include "agent/project/tools/endpoint.h"
#include "bench/loopback.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/sleeping_program.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

using pellam_agent::testing::SleepingProgram;

constexpr const char* turn_id = "5d0c9a3e-1f2b-4c6d-8e7f-9a0b1c2d3e4f";
constexpr const char* ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
constexpr const char* call
    = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"bench","arguments":{}}})";

struct Turn {
    quillon_lib::library::testing::TempFolder home;
    std::shared_ptr<SleepingProgram> program = std::make_shared<SleepingProgram>();
    std::shared_ptr<pellam_agent::AgentHost> host
        = pellam_agent::AgentHost::create(home.path() / "data", {}, SleepingProgram::settings(program));
    std::unique_ptr<quillon_lib::snapshot_tools::Endpoint> endpoint;
    uint16_t port = 0;

    Turn()
    {
        auto bound = quillon_lib::snapshot_tools::bind().value();
        port = static_cast<uint16_t>(std::stoi(bound.host.substr(bound.host.find(':') + 1)));
        pellam_agent::run::TurnSpec spec;
        spec.run_id = turn_id;
        spec.project = "bench";
        spec.working_folder = home.path();
        spec.session = { pellam_agent::run::SessionMode::New, "0f8fad5b-d9cb-469f-a165-70867728950e" };
        spec.endpoint_base = bound.url;
        ampora::runtime::block_on(host->start_with_api_key(spec, std::nullopt)).value();
        endpoint
            = quillon_lib::snapshot_tools::launch(std::move(bound), { nullptr, "bench", "bench", turn_id }, host, {});
    }
    ~Turn()
    {
        endpoint.reset();
        ampora::runtime::block_on(host->shutdown(std::chrono::seconds(2)));
    }
};

Turn& turn()
{
    static Turn made;
    return made;
}

// One bare server for each reply text, made on first use.
ampora::bench::BareServer& bare_server(const std::string& reply)
{
    static std::map<std::string, std::unique_ptr<ampora::bench::BareServer>> servers;
    auto& server = servers[reply];
    if (!server)
        server = std::make_unique<ampora::bench::BareServer>(reply);
    return *server;
}

// The goal: a tool call at most this many times a bare round trip on the same machine.
constexpr double bare_ratio_goal = 1.25;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one round trip to the endpoint, timed alone; a bare round trip of the same request
// follows it in the same iteration, so that the ratio compares the two under the same load of the machine.
// Each connection serves one request before timing, so that neither side's first request counts.
void round_trip(benchmark::State& state, const char* body)
{
    std::string target = std::string("/mcp/") + turn_id;
    ampora::bench::Client client(turn().port);
    const std::string reply = client.post(target, turn().program->token, body);
    ampora::bench::Client bare(bare_server(reply).port());
    bare.post(target, turn().program->token, body);
    double endpoint_seconds = 0;
    double bare_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(client.post(target, turn().program->token, body));
        double seconds = seconds_since(start);
        state.SetIterationTime(seconds);
        endpoint_seconds += seconds;
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bare.post(target, turn().program->token, body));
        bare_seconds += seconds_since(start);
    }
    const double ratio = endpoint_seconds / bare_seconds;
    state.counters["bare_us"] = bare_seconds * 1e6 / double(state.iterations());
    state.counters["bare_ratio"] = ratio;
    state.counters["bare_ratio_goal"] = bare_ratio_goal;
    state.counters["goal_met"] = ratio <= bare_ratio_goal ? 1 : 0;
}

void BM_ToolEndpointCall(benchmark::State& state) { round_trip(state, call); }
void BM_ToolEndpointPing(benchmark::State& state) { round_trip(state, ping); }

void BM_ToolEndpointBareBeast(benchmark::State& state)
{
    ampora::bench::Client client(bare_server(R"({"id":1,"jsonrpc":"2.0","result":{}})").port());
    std::string target = std::string("/mcp/") + turn_id;
    for (auto _ : state)
        benchmark::DoNotOptimize(client.post(target, turn().program->token, ping));
}

}

BENCHMARK(BM_ToolEndpointCall)->UseManualTime();
BENCHMARK(BM_ToolEndpointPing)->UseManualTime();
BENCHMARK(BM_ToolEndpointBareBeast)->UseRealTime();

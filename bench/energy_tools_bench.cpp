// The agent's "list_energy_snapshots" through a turn's tool endpoint over a year of stored
// captures, beside the tool called in process, and the catalogue listing it runs called directly,
// alone and with the JSON text the command answers with.
#include "agent/host/agent_host.h"
#include "agent/project/tools/endpoint.h"
#include "bench/loopback.h"
#include "energy/catalogue/catalogue_operations.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/stored_capture.h"
#include "library/access.h"
#include "library/library_state.h"
#include "platform/runtime/block_on.h"
#include "platform/time/utc.h"
#include "tests/fakes/sleeping_program.h"
#include "tests/support/app_fixture.h"
#include "tests/support/energy_library.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

namespace {

namespace catalogue = quillon_lib::library::energy;
using pellam_agent::testing::SleepingProgram;

// Times the same listing at four depths, from a posted JSON-RPC request down to the plain
// catalogue function, against one shared fixture. The fixture fills a temporary library, starts a
// turn on a host that runs a fake program, and launches a tool endpoint for that turn. The
// endpoint benchmark sends list_call to that turn's path with the program's token, while the
// others reach the same library through app without going over the connection.
constexpr const char* turn_id = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* list_call
    = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_energy_snapshots","arguments":{}}})";

// Member order matters: host's initializer reads home and program, and destruction runs in
// reverse, so the temporary folder outlives both app and host.
struct YearOfCaptures {
    quillon_lib::library::testing::TempFolder home;
    ampora::shell::Application app = ampora::testing::make_test_application();
    std::shared_ptr<SleepingProgram> program = std::make_shared<SleepingProgram>();
    std::shared_ptr<pellam_agent::AgentHost> host
        = pellam_agent::AgentHost::create(home.path() / "agent", {}, SleepingProgram::settings(program));
    std::unique_ptr<quillon_lib::snapshot_tools::Endpoint> endpoint;
    uint16_t port = 0;

    YearOfCaptures()
    {
        std::filesystem::create_directories(home.path() / "data");
        app.set_folders({ home.path() / "data", home.path() / "cache" });
        app.state().manage(std::make_shared<quillon_lib::library::LibraryState>());
        // 365 captures starting on 2025-01-01 end on 2025-12-31, as 2025 has no leap day. They are
        // stored before the turn starts because the turn and the endpoint both need the project id
        // returned here.
        std::string project = store_captures(365);

        auto bound = quillon_lib::snapshot_tools::bind().value();
        port = static_cast<uint16_t>(std::stoi(bound.host.substr(bound.host.find(':') + 1)));
        pellam_agent::run::TurnSpec spec;
        spec.run_id = turn_id;
        spec.project = project;
        spec.working_folder = home.path();
        spec.session = { pellam_agent::run::SessionMode::New, "0f8fad5b-d9cb-469f-a165-70867728950e" };
        spec.endpoint_base = bound.url;
        ampora::runtime::block_on(host->start_with_api_key(spec, std::nullopt)).value();
        endpoint = quillon_lib::snapshot_tools::launch(std::move(bound), { &app, project, "bench", turn_id }, host, {});
    }
    ~YearOfCaptures()
    {
        // The endpoint goes first because it was launched with this host and a pointer to app; the
        // host is then given two seconds to shut down.
        endpoint.reset();
        ampora::runtime::block_on(host->shutdown(std::chrono::seconds(2)));
    }

    // One dated capture a day for `count` days, stored as the catalogue stores them.
    std::string store_captures(size_t count)
    {
        return quillon_lib::library::access(app, std::nullopt,
            [count](quillon_lib::library::store::Library& library) -> ampora::Result<std::string> {
                auto [project, snapshot] = TRY(catalogue::project_library(library));
                auto first = TRY(ampora::utc::parse_day("2025-01-01"));
                for (size_t day = 0; day < count; ++day) {
                    std::string date = ampora::utc::format_day(first + std::chrono::days(day));
                    auto capture = catalogue::testing::capture(date + "T06:00:00.000Z", date, date);
                    // Each capture is added to the snapshot returned by the addition before it, so
                    // the days form one sequence. A failure leaves the lambda early through TRY
                    // and surfaces at the value() call below.
                    snapshot = TRY(
                        catalogue::add_capture(library, project, snapshot, capture, catalogue::ChatRow::Without, {}));
                }
                return project;
            })
            .value();
    }
};

YearOfCaptures& year()
{
    // Built on the first call and kept until the process exits, so the benchmarks share one year
    // of captures instead of each storing its own.
    static YearOfCaptures made;
    return made;
}

void BM_ListSnapshotsThroughTheEndpoint(benchmark::State& state)
{
    ampora::bench::Client client(year().port);
    // The path ends in the same id the fixture gave the turn as its run_id and passed to the
    // endpoint.
    std::string target = std::string("/mcp/") + turn_id;
    for (auto _ : state)
        benchmark::DoNotOptimize(client.post(target, year().program->token, list_call));
}

// The tool alone, without the endpoint and the run's events: what the tool layer adds.
void BM_ListSnapshotsThroughTheTool(benchmark::State& state)
{
    quillon_lib::snapshot_tools::Context context { &year().app, "bench", "bench", turn_id };
    for (auto _ : state) {
        auto listed = ampora::runtime::block_on(context.call("list_energy_snapshots", ampora::json::Value::object()));
        // The text is taken inside the loop, so producing it counts towards the time.
        benchmark::DoNotOptimize(std::move(listed).value().text());
    }
}

void BM_ListSnapshotsDirectly(benchmark::State& state)
{
    // Builds the fixture before the timed loop. Without this call, running this benchmark alone
    // would charge the storing of the captures to its first iteration.
    year();
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue::list_energy_snapshots(year().app).value());
}

// The listing and the JSON text the `list_energy_snapshots` command answers with.
void BM_ListSnapshotsDirectlyWithItsAnswer(benchmark::State& state)
{
    year();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            catalogue::json_text(catalogue::list_energy_snapshots(year().app).value(), ampora::json::KeyOrder::AsHeld));
}

}

// Wall time is used because waiting on work done by other threads would not show in this thread's
// CPU time.
BENCHMARK(BM_ListSnapshotsThroughTheEndpoint)->UseRealTime();
BENCHMARK(BM_ListSnapshotsThroughTheTool)->UseRealTime();
BENCHMARK(BM_ListSnapshotsDirectly)->UseRealTime();
BENCHMARK(BM_ListSnapshotsDirectlyWithItsAnswer)->UseRealTime();

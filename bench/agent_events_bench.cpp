// Agent run events: pushing 100,000 mixed events with a key in the redactor (each line on file
// when its push returns) beside one write per line, each line formed and written, and buffered
// writes of the same bytes; reading the log back beside the strict JSON reader alone; and a
// program's output line to the return of AgentHost::events beside a bare pipe round trip through
// the same program.
#include "agent/host/agent_host.h"
#include "platform/json/json.h"
#include "platform/process/stream_child.h"
#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

namespace prun = pellam_agent::run;
constexpr size_t pushed_events = 100'000;
constexpr const char* bench_key = "sk-ant-bench-0123456789";

prun::EventKind mixed_event(size_t i)
{
    switch (i % 5) {
    case 0:
        return prun::event::TextDelta { "block-1", "a piece of the reply, number " + std::to_string(i) };
    case 1:
        return prun::event::Step { "tool-" + std::to_string(i), "Bash",
            ampora::json::Value { { "command", "ls -la src/" + std::to_string(i) }, { "timeout", 30 } } };
    case 2:
        return prun::event::StepDone { "tool-" + std::to_string(i), false, std::string(200, 'o') };
    case 3:
        return prun::event::Text { "block-1", "The whole reply text of block " + std::to_string(i) + "." };
    default:
        return prun::event::ReasoningSummary { "r", "thinking about step " + std::to_string(i), false };
    }
}

std::shared_ptr<prun::Run> bench_run(const std::filesystem::path& data, const std::string& id)
{
    prun::TurnSpec spec;
    spec.run_id = id;
    auto run = prun::Run::reserve(spec, data, std::make_shared<ampora::runtime::WatchValue<uint64_t>>(0), {},
        std::make_shared<pellam_agent::HostSettings>())
                   .value();
    run->set_redactor(pellam_agent::process::CredentialRedactor({}, { bench_key }));
    return run;
}

// The log of one run of pushes, for the baselines that write or read the same bytes.
const std::string& pushed_log()
{
    static const std::string log = [] {
        quillon_lib::library::testing::TempFolder folder;
        auto run = bench_run(folder.path(), "log");
        for (size_t i = 0; i < pushed_events; ++i)
            run->push(mixed_event(i));
        return quillon_lib::library::testing::read_file(folder.path() / "agent" / "runs" / "log.jsonl");
    }();
    return log;
}

std::vector<std::string_view> log_lines()
{
    std::vector<std::string_view> lines;
    std::string_view text = pushed_log();
    for (size_t from = 0, lf; (lf = text.find('\n', from)) != std::string_view::npos; from = lf + 1)
        lines.push_back(text.substr(from, lf + 1 - from));
    return lines;
}

// Argument 1 pushes with the run log; 0 without one (its path is taken by a folder), which
// shows what the event work costs beside the writes.
void BM_RunPush(benchmark::State& state)
{
    bool with_log = state.range(0) == 1;
    quillon_lib::library::testing::TempFolder folder;
    int round = 0;
    std::shared_ptr<prun::Run> run;
    std::vector<prun::EventKind> events;
    for (auto _ : state) {
        state.PauseTiming();
        std::string id = "push-" + std::to_string(++round);
        if (!with_log)
            std::filesystem::create_directories(folder.path() / "agent" / "runs" / (id + ".jsonl"));
        // The previous run's events are released here, outside the timed pushes.
        run = bench_run(folder.path(), id);
        events.clear();
        for (size_t i = 0; i < pushed_events; ++i)
            events.push_back(mixed_event(i));
        state.ResumeTiming();
        for (auto& event : events)
            benchmark::DoNotOptimize(run->push(std::move(event)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pushed_events));
}
BENCHMARK(BM_RunPush)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The mixed events as stored, stamped and numbered, unredacted.
std::vector<prun::AgentEvent> stored_events()
{
    std::vector<prun::AgentEvent> events;
    for (size_t i = 0; i < pushed_events; ++i)
        events.push_back({ i + 1, 1'800'000'000'000, mixed_event(i) });
    return events;
}

// Forming the lines alone, for where the time of a push goes.
void BM_FormLines(benchmark::State& state)
{
    auto events = stored_events();
    std::string line;
    for (auto _ : state) {
        for (const auto& event : events) {
            line.clear();
            prun::append_event_line(line, event);
            benchmark::DoNotOptimize(line.data());
        }
    }
}
BENCHMARK(BM_FormLines)->Unit(benchmark::kMillisecond);

// Each line formed and written at once, as the push does, without its other work: forming a
// line between two writes costs several times what BM_FormLines shows, and the writes slow too.
void BM_FormAndWriteEachLine(benchmark::State& state)
{
    quillon_lib::library::testing::TempFolder folder;
    auto events = stored_events();
    std::string line;
    int round = 0;
    for (auto _ : state) {
        auto path = folder.path() / ("formed-" + std::to_string(++round));
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        for (const auto& event : events) {
            line.clear();
            prun::append_event_line(line, event);
            line += '\n';
            benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        }
        ::close(fd);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pushed_events));
}
BENCHMARK(BM_FormAndWriteEachLine)->Unit(benchmark::kMillisecond);

void BM_OneWritePerLine(benchmark::State& state)
{
    quillon_lib::library::testing::TempFolder folder;
    auto lines = log_lines();
    int round = 0;
    for (auto _ : state) {
        auto path = folder.path() / ("plain-" + std::to_string(++round));
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        for (auto line : lines)
            benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        ::close(fd);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_OneWritePerLine)->Unit(benchmark::kMillisecond);

void BM_BufferedWrites(benchmark::State& state)
{
    quillon_lib::library::testing::TempFolder folder;
    auto lines = log_lines();
    int round = 0;
    for (auto _ : state) {
        auto path = folder.path() / ("buffered-" + std::to_string(++round));
        std::FILE* file = std::fopen(path.c_str(), "ab");
        for (auto line : lines)
            std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_BufferedWrites)->Unit(benchmark::kMillisecond);

void BM_ReadBack(benchmark::State& state)
{
    quillon_lib::library::testing::TempFolder folder;
    quillon_lib::library::testing::write_file(folder.path() / "agent" / "runs" / "back.jsonl", pushed_log());
    auto host = pellam_agent::AgentHost::create(folder.path());
    for (auto _ : state) {
        auto page = host->read_back("back", 0);
        benchmark::DoNotOptimize(page->events.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pushed_events));
}
BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);

void BM_StrictJsonReaderAlone(benchmark::State& state)
{
    auto lines = log_lines();
    for (auto _ : state) {
        for (auto line : lines)
            benchmark::DoNotOptimize(ampora::json::read(line.substr(0, line.size() - 1)));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_StrictJsonReaderAlone)->Unit(benchmark::kMillisecond);

constexpr int round_trips = 10'000;

void report_latencies(benchmark::State& state, std::vector<double>& micros)
{
    std::ranges::sort(micros);
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

// Each line that /bin/cat echoes becomes a text event.
class EchoReader final : public prun::Reader {
public:
    std::vector<prun::Outcome> read(std::string_view line) override
    {
        return { prun::outcome::Event { prun::event::Text { "b", std::string(line) } } };
    }
};

class CatSetup final : public pellam_agent::ProgramSetup {
public:
    boost::asio::awaitable<ampora::Result<pellam_agent::ProgramPlan>> prepare(
        const pellam_agent::LaunchContext&) override
    {
        pellam_agent::ProgramPlan plan;
        plan.reader = std::make_unique<EchoReader>();
        co_return plan;
    }
};

void BM_ChildLineToEvents(benchmark::State& state)
{
    quillon_lib::library::testing::TempFolder folder;
    auto settings = std::make_shared<pellam_agent::HostSettings>();
    settings->find_program = [](pellam_agent::Harness) -> boost::asio::awaitable<pellam_agent::FoundProgram> {
        co_return pellam_agent::FoundProgram { "/bin/cat", "", std::nullopt };
    };
    settings->programs[pellam_agent::Harness::Claude] = std::make_shared<CatSetup>();
    auto host = pellam_agent::AgentHost::create(folder.path(), {}, settings);
    prun::TurnSpec spec;
    spec.run_id = "echo";
    spec.session.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    spec.working_folder = folder.path();
    (void)ampora::runtime::block_on(host->start_with_api_key(spec, std::nullopt)).value();
    auto run = host->run("echo").value();
    std::vector<double> micros;
    for (auto _ : state) {
        micros = ampora::runtime::block_on(
            [](std::shared_ptr<pellam_agent::AgentHost> host,
                std::shared_ptr<prun::Run> run) -> boost::asio::awaitable<std::vector<double>> {
                std::vector<double> taken;
                uint64_t seen = run->page(0).events.size();
                for (int i = 0; i < round_trips; ++i) {
                    auto began = std::chrono::steady_clock::now();
                    co_await run->write_line("line " + std::to_string(i));
                    while (true) {
                        auto page = (co_await host->events("echo", seen, std::chrono::seconds(5))).value();
                        if (!page.events.empty()) {
                            seen = page.events.back().seq;
                            break;
                        }
                    }
                    taken.push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
                }
                co_return taken;
            }(host, run));
    }
    report_latencies(state, micros);
    host->stop("echo");
}
BENCHMARK(BM_ChildLineToEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BarePipeRoundTrip(benchmark::State& state)
{
    ampora::process::StreamLaunch launch;
    launch.program = "/bin/cat";
    auto child = ampora::process::spawn_streaming(std::move(launch)).value();
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        char buffer[8192];
        for (int i = 0; i < round_trips; ++i) {
            auto began = std::chrono::steady_clock::now();
            std::string line = "line " + std::to_string(i) + "\n";
            benchmark::DoNotOptimize(::write(child.input.get(), line.data(), line.size()));
            size_t got = 0;
            while (got < line.size()) {
                pollfd ready { child.output.get(), POLLIN, 0 };
                ::poll(&ready, 1, 5000);
                ssize_t n = ::read(child.output.get(), buffer, sizeof buffer);
                if (n > 0)
                    got += static_cast<size_t>(n);
            }
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
        }
    }
    report_latencies(state, micros);
    child.input.reset();
    (void)ampora::runtime::block_on(ampora::process::wait_exit(child.pid, std::move(child.pidfd)));
}
BENCHMARK(BM_BarePipeRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(1);

}

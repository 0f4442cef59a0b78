/*
 * Tests the companion's day-mode run, from single progress lines up to whole child processes. The
 * first test calls the line reader and the step rule directly; the others start a fake companion
 * through run() and look at the output or error, the progress calls and what the child recorded.
 * Several of them depend on real time: pauses in the fake's script are set against idle and run
 * limits, so changing one number means checking the others.
 */
#include "energy/snapshot/entsoe_process.h"

#include "tests/fakes/energy_provider.h"
#include "tests/fakes/fake_curl.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace quillon_lib::energy_snapshot::dated::entsoe_process {
namespace {

using ampora::fakes::split_nul;
using namespace std::chrono_literals;

using FakeCompanion = ampora::fakes::FakeEnergyProvider;

using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// The default of 300 ms suits tests about silence; tests about something else pass a longer limit,
// so that a slow start is not taken for silence.
ampora::Result<std::string> run_fake(
    const FakeCompanion& companion, Calls& calls, std::chrono::milliseconds limit = 300ms)
{
    return run(companion.day_command(), limit,
        [&](uint32_t completed, uint32_t total) { calls.emplace_back(completed, total); });
}

// Gone, or (for a grandchild that init has yet to reap) a zombie.
bool process_gone(const std::string& pid)
{
    // Up to 100 looks 10 ms apart, so about a second before the process counts as still running.
    for (int tries = 0; tries < 100; ++tries) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        // The command name stands in parentheses and may itself contain spaces or a ')', so the
        // last one is searched for. The state letter follows after one space: in "123 (sh) Z" the
        // ')' is at 7 and the Z at 9.
        size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(EntsoeProcess, ReadsProgressLines)
{
    struct Case {
        const char* line;
        std::optional<ProgressLine> read;
    };
    // The pairs around 4294967295 pin the 32-bit edge. The line with completed given twice is
    // refused whole instead of one of the two values being picked.
    const Case cases[] = {
        { R"({"completed": 1, "total": 4, "stage": "load"})", ProgressLine { 1, 4 } },
        { R"({"completed": 0, "total": 4294967295})", ProgressLine { 0, 4294967295u } },
        { R"({"completed": 1, "total": 4294967296})", std::nullopt },
        { R"({"completed": -1, "total": 4})", std::nullopt },
        { R"({"completed": 1.0, "total": 4})", std::nullopt },
        { R"({"total": 4})", std::nullopt },
        { R"([1, 4])", std::nullopt },
        { R"({"completed": 1, "completed": 2, "total": 4})", std::nullopt },
        { "done", std::nullopt },
    };
    for (const Case& test : cases)
        EXPECT_EQ(read_progress_line(test.line), test.read) << test.line;

    // In order: a zero total, more done than there is, a first line at zero, a repeat, a changed
    // total and a true step.
    EXPECT_FALSE(advances({ 0, 0 }, std::nullopt));
    EXPECT_FALSE(advances({ 5, 4 }, std::nullopt));
    EXPECT_TRUE(advances({ 0, 4 }, std::nullopt));
    EXPECT_FALSE(advances({ 1, 4 }, ProgressLine { 1, 4 }));
    EXPECT_FALSE(advances({ 3, 5 }, ProgressLine { 1, 4 }));
    EXPECT_TRUE(advances({ 2, 4 }, ProgressLine { 1, 4 }));
}

TEST(EntsoeProcess, TheChildGetsItsArgumentsTwoVariablesAndTheTemporaryFolder)
{
    FakeCompanion companion;
    companion.set(".out", R"({"warning": "w"})");
    Calls calls;
    // What the child is handed matters here, not the idle limit: a loaded machine gets time to start it.
    auto output = run_fake(companion, calls, 5000ms);
    ASSERT_TRUE(output) << output.error().message;
    EXPECT_EQ(*output, R"({"warning": "w"})");
    EXPECT_EQ(split_nul(companion.recorded(".args")), (std::vector<std::string> { "2026-01-05", "all" }));
    std::vector<std::string> environment = split_nul(companion.recorded(".env"));
    // The shell running the fake sets PWD by itself; it is not something run() handed over.
    std::erase(environment, std::string("PWD=") + std::filesystem::temp_directory_path().string());
    std::ranges::sort(environment);
    EXPECT_EQ(environment, (std::vector<std::string> { "AMPORA_CAPTURE_PARENT_PIPE=1", "ENTSOE_API_KEY=entsoe-key" }));
    EXPECT_EQ(
        companion.recorded(".cwd"), std::filesystem::canonical(std::filesystem::temp_directory_path()).string() + "\n");
}

TEST(EntsoeProcess, OnlyFurtherStepsOfOneTotalCountAsProgress)
{
    FakeCompanion companion;
    // After 1 of 4 is accepted, the repeat, the other total, the zero total, 9 of 8 and the line
    // that is not JSON are all dropped. Only 2 of 4 is a further step, which leaves two calls.
    companion.set(".progress",
        "{\"completed\": 1, \"total\": 4, \"pad\": \"" + std::string(70 * 1024, 'x')
            + "\"}\n"
              "{\"completed\": 1, \"total\": 4}\npause 0.05\n{\"completed\": 1, \"total\": 4}\n{\"completed\": 3, "
              "\"total\": 5}\n"
              "{\"completed\": 0, \"total\": 0}\n{\"completed\": 9, \"total\": 8}\nnot json\n{\"completed\": 2, "
              "\"total\": 4}\n");
    companion.set(".out", "{}");
    Calls calls;
    // Which lines count is what matters here, not the idle limit: a loaded machine gets time to start.
    auto output = run_fake(companion, calls, 2000ms);
    ASSERT_TRUE(output) << output.error().message;
    EXPECT_EQ(calls, (Calls { { 1, 4 }, { 2, 4 } }));
}

TEST(EntsoeProcess, AcceptedLinesKeepASlowChildAliveAndStaleOnesDoNot)
{
    FakeCompanion steady;
    // The pauses add up to 600 ms, twice the idle limit, but each gap is only 200 ms, so every
    // accepted line restarts the limit in time.
    steady.set(".progress",
        "{\"completed\": 1, \"total\": 3}\npause 0.2\n{\"completed\": 2, \"total\": 3}\npause 0.2\n"
        "{\"completed\": 3, \"total\": 3}\npause 0.2\n");
    steady.set(".out", "{}");
    Calls calls;
    EXPECT_TRUE(run_fake(steady, calls));
    EXPECT_EQ(calls, (Calls { { 1, 3 }, { 2, 3 }, { 3, 3 } }));

    FakeCompanion stale;
    // The repeat at 200 ms does not restart the limit, which therefore runs out at about 300 ms,
    // before the step to 2 would come at 400 ms. That is why only one call is seen.
    stale.set(".progress",
        "{\"completed\": 1, \"total\": 3}\npause 0.2\n{\"completed\": 1, \"total\": 3}\npause 0.2\n"
        "{\"completed\": 2, \"total\": 3}\n");
    calls.clear();
    auto output = run_fake(stale, calls);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, silent_text);
    EXPECT_EQ(calls, (Calls { { 1, 3 } }));
}

// Progress keeps the idle limit away but not the run's own: a child that never finishes is ended at it.
TEST(EntsoeProcess, AChildStillReportingProgressEndsAtTheRunLimit)
{
    FakeCompanion busy;
    std::string lines;
    // Left alone this script would take about 10 s. Its gaps of 100 ms stay far below the idle
    // limit of 2000 ms, so the run limit of 1000 ms is the one that ends it.
    for (int step = 1; step <= 100; ++step)
        lines += "{\"completed\": " + std::to_string(step) + ", \"total\": 100}\npause 0.1\n";
    busy.set(".progress", lines);
    busy.set(".out", "{}");
    Calls calls;
    auto started = std::chrono::steady_clock::now();
    auto output = run(
        busy.day_command(), 2000ms, [&](uint32_t completed, uint32_t total) { calls.emplace_back(completed, total); },
        1000ms);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, overran_text);
    // Well under the script's 10 s, which shows that the child was stopped and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(calls.empty());
}

TEST(EntsoeProcess, ASilentChildAndItsGrandchildAreKilledAndReaped)
{
    FakeCompanion companion;
    companion.set(".hang", "");
    companion.set(".grandchild", "");
    Calls calls;
    auto started = std::chrono::steady_clock::now();
    auto output = run_fake(companion, calls);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, silent_text);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    std::string child = companion.recorded(".pid");
    std::string grandchild = companion.recorded(".grandchild-pid");
    // The recorded text ends with a line break, which has to go before the number can be part of a
    // /proc path.
    child.pop_back();
    grandchild.pop_back();
    // A zombie keeps its /proc entry until its parent has waited for it, so a missing file shows
    // the child was reaped as well as killed. This is checked at once because run() has already
    // returned; the grandchild is not ours to reap and gets time in process_gone.
    std::ifstream child_stat("/proc/" + child + "/stat");
    EXPECT_FALSE(child_stat.good()) << "the child is left as a zombie or still runs";
    EXPECT_TRUE(process_gone(grandchild));
}

TEST(EntsoeProcess, FailuresOfTheChild)
{
    FakeCompanion exit_two;
    exit_two.set(".out", R"({"warning": "w"})");
    exit_two.set(".exit", "2");
    FakeCompanion flood;
    flood.set(".flood", "");
    Calls calls;
    // The idle limit of 10 s keeps either child from ending as silent, so the text must come from
    // the exit code or from the output itself.
    for (FakeCompanion* companion : { &exit_two, &flood }) {
        auto output = run_fake(*companion, calls, 10s);
        ASSERT_FALSE(output);
        EXPECT_EQ(output.error().message, run_failed_text);
    }
    ampora::process::Launch missing = exit_two.day_command();
    // A path that does not exist makes the launch itself fail; the person gets the same sentence
    // as for a bad exit.
    missing.program = exit_two.program().string() + "-missing";
    auto output = run(missing, 300ms, {});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().message, run_failed_text);
    EXPECT_TRUE(calls.empty());
}

}
}

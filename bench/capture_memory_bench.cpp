// Resident memory of the running program over many requested-day captures, as a person's copy grows: the real
// program started headless, each capture asked for over its loopback transport and run as it runs there (its
// capture jobs on the blocking pool, the feeds on their workers, the built companion reading ENTSO-E, the capture
// stored in the library), against loopback stand-ins answering at full size (tests/fakes/entsoe_full_day.h and
// full_size_proxy.h). The second argument picks the allocator policy: 1 is the program's (arenas capped at start,
// freed pages handed back after each capture job), 0 is glibc's own, the program's policy calls made no-ops by a
// preloaded library. Every case runs a program process of its own. Counters: resident size at the start, after
// the first capture and after the last, the peak, and after every capture made is deleted; and, for many
// captures, the size after the last against that after the one-capture case under the same policy (goal 1.2x),
// which runs first.
#include "bench/process_memory.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/entsoe_full_day.h"
#include "tests/fakes/full_size_proxy.h"
#include "tests/support/running_program.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

namespace {

constexpr const char* memory_bench_day = "2026-01-05";

// An ENTSO-E key has the form of a UUID; the stand-in takes any.
constexpr const char* memory_bench_key = "6c1f3a52-9b0e-4d7a-8e21-3f5c9d0b7a14";

constexpr double after_goal_ratio = 1.2;

void BM_RequestedDayCaptures(benchmark::State& state)
{
    // The resident size after the one-capture case, by policy.
    static std::map<bool, double> after_one;
    const auto captures = state.range(0);
    const bool program_policy = state.range(1) == 1;
    ampora::fakes::EntsoeFullDay entsoe;
    ampora::fakes::DataProxy proxy(memory_bench_day);
    ampora::fakes::serve_full_size_day(proxy, memory_bench_day);
    // The program hands the companion only its own variables: a wrapper adds the stand-in's address.
    quillon_lib::library::testing::TempFolder folder;
    const auto companion = folder.path() / "energy-provider";
    quillon_lib::library::testing::write_program(companion,
        "#!/bin/sh\nAMPORA_ENTSOE_API_BASE='" + entsoe.base() + "' exec '" + std::string(AMPORA_COMPANION)
            + "' \"$@\"\n");
    std::map<std::string, std::string> environment { { "AMPORA_PROXY_BASE", proxy.base() },
        { "AMPORA_ENERGY_PROVIDER", companion.string() }, { "ENTSOE_API_KEY", memory_bench_key } };
    if (!program_policy)
        environment.emplace("LD_PRELOAD", AMPORA_KEEP_GLIBC_POLICY);
    std::optional<ampora::testing::RunningProgram> program(std::in_place, environment);
    const std::string process = std::to_string(program->pid());
    const auto mib = [&](const char* field) { return double(ampora::bench::status_kib(field, process)) / 1024.0; };
    const auto opened = program->invoke("energy_workspace").json()["captureId"];
    for (auto _ : state) {
        state.counters["start_MiB"] = mib("VmRSS:");
        ampora::json::Value stored = ampora::json::Value::array();
        for (int64_t capture = 0; capture < captures; ++capture) {
            auto reply = program->invoke("request_energy_day", { { "date", memory_bench_day } });
            if (reply.status != 200) {
                state.SkipWithError(("The capture failed: " + reply.body).c_str());
                break;
            }
            stored.push_back(reply.json()["captureId"]);
            if (capture == 0)
                state.counters["after_first_MiB"] = mib("VmRSS:");
        }
        state.counters["peak_MiB"] = mib("VmHWM:");
        state.counters["after_MiB"] = mib("VmRSS:");
        // What the stored captures' items hold goes with them.
        auto deleted = program->invoke("delete_energy_snapshots", { { "ids", stored }, { "activeId", opened } });
        if (deleted.status != 200)
            state.SkipWithError(("The captures were not deleted: " + deleted.body).c_str());
        state.counters["after_delete_MiB"] = mib("VmRSS:");
    }
    if (captures == 1)
        after_one[program_policy] = state.counters["after_MiB"];
    if (captures > 1 && after_one.contains(program_policy)) {
        const double ratio = state.counters["after_MiB"] / after_one[program_policy];
        state.counters["after_ratio"] = ratio;
        state.counters["after_goal_ratio"] = after_goal_ratio;
        state.counters["goals_met"] = ratio <= after_goal_ratio;
    }
    program.reset();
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

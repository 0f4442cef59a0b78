/*
 * Runs direct_entsoe against a fake companion program and a fixed set of keys, and checks when a
 * child starts, what it is handed and what its answer becomes. The fake is told what to print and
 * how to exit through named entries such as ".out" and ".exit", and what it was given is read back
 * with recorded(). Neither the fake nor the keys are passed to direct_entsoe, so both objects have
 * to stay alive while it runs.
 */
#include "energy/snapshot/direct_entsoe.h"

#include "tests/fakes/energy_provider.h"
#include "tests/fakes/keyed_sources.h"
#include "tests/fakes/recorded_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quillon_lib::energy_snapshot::dated {
namespace {

using ampora::fakes::FakeEnergyProvider;
using ampora::fakes::KeysAre;
using ampora::fakes::split_nul;
using namespace std::chrono_literals;

// The empty callback stands for a caller that does not follow progress; the 2 s idle limit
// replaces the default of six minutes, so a stuck fake fails soon.
std::optional<EntsoeCapture> run_day(std::string_view scope = "all")
{
    return direct_entsoe("2026-01-05", scope, {}, 2000ms);
}

TEST(DirectEntsoe, WithoutAKeyNoCompanionStarts)
{
    FakeEnergyProvider companion;
    KeysAre none({});
    EXPECT_FALSE(run_day());
    EXPECT_FALSE(companion.ran());
}

TEST(DirectEntsoe, TheCompanionGetsTheDayTheScopeAndOnlyItsTwoVariables)
{
    FakeEnergyProvider companion;
    KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
    companion.set(".progress", "{\"completed\": 1, \"total\": 2}\n{\"completed\": 2, \"total\": 2}\n");
    // One answer covers the reader's cases together: a null part, a part left out, a board without
    // zones, raw market data and an unknown member that must be skipped.
    companion.set(".out",
        R"({"prices": null, "warning": "ENTSO-E load for AT: no answer.", "marketBoard": {"day": "2026-01-05"},)"
        R"( "boards": [{"day": "2026-01-05", "zones": []}], "other": 1})");
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    auto capture = direct_entsoe(
        "2026-01-05", "electricity", [&](uint32_t done, uint32_t total) { calls.emplace_back(done, total); }, 2000ms);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->warning, "ENTSO-E load for AT: no answer.");
    EXPECT_FALSE(capture->prices);
    EXPECT_FALSE(capture->electricity);
    ASSERT_TRUE(capture->boards);
    EXPECT_EQ(capture->boards->size(), 1u);
    EXPECT_EQ(capture->marketBoard, ampora::json::Value::parse(R"({"day": "2026-01-05"})"));
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>> { { 1, 2 }, { 2, 2 } }));

    EXPECT_EQ(split_nul(companion.recorded(".args")), (std::vector<std::string> { "2026-01-05", "electricity" }));
    std::vector<std::string> environment = split_nul(companion.recorded(".env"));
    // The shell adds its working folder of its own accord.
    std::erase_if(environment, [](const std::string& line) { return line.starts_with("PWD="); });
    // The order of the variables is no part of the contract, so they are sorted before the
    // comparison.
    std::ranges::sort(environment);
    EXPECT_EQ(environment, (std::vector<std::string> { "AMPORA_CAPTURE_PARENT_PIPE=1", "ENTSOE_API_KEY=entsoe-key" }));
    EXPECT_EQ(
        companion.recorded(".cwd"), std::filesystem::canonical(std::filesystem::temp_directory_path()).string() + "\n");
}

TEST(DirectEntsoe, EveryFailureBecomesTheWarning)
{
    struct Case {
        const char* name;
        const char* out;
        // Null leaves the fake's exit as it is by default.
        const char* exit;
        std::string_view warning;
    };
    // In the first case the output alone would be accepted, so only the exit code can cause the
    // warning; the others exit normally and fail in the reader.
    const Case cases[] = {
        { "exit 2 after a valid answer", R"({"warning": "w"})", "2", entsoe_process::run_failed_text },
        { "boards twice", R"({"boards": [], "boards": []})", nullptr, invalid_answer_text },
        { "a board that does not read", R"({"boards": [{"day": 5, "zones": []}]})", nullptr, invalid_answer_text },
        { "not an object", R"([])", nullptr, invalid_answer_text },
        { "two documents", R"({} {})", nullptr, invalid_answer_text },
    };
    KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeEnergyProvider companion;
        companion.set(".out", item.out);
        if (item.exit)
            companion.set(".exit", item.exit);
        auto capture = run_day();
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->warning, std::string(item.warning));
        // A failure must not leave figures beside the warning.
        EXPECT_FALSE(capture->electricity || capture->prices || capture->boards || capture->marketBoard);
    }

    FakeEnergyProvider gone;
    // The program is removed after the fake was set up, so its path is still found and the launch
    // is what fails: the text is run_failed_text, not companion_missing_text.
    std::filesystem::remove(gone.program());
    auto capture = run_day();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->warning, std::string(entsoe_process::run_failed_text));
}

}
}

// The built energy-provider run as the program runs it: day mode against the loopback ENTSO-E API,
// its progress, its capture read back, the token kept out, and a prompt end when its input closes.
#include "companion/board_registry.h"
#include "energy/services/feeds.h"
#include "energy/snapshot/entsoe_process.h"
#include "energy/sources/companion.h"
#include "platform/json/json.h"
#include "platform/process/child.h"
#include "tests/fakes/entsoe_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

namespace {

using ampora::fakes::EntsoeApi;
using ampora::fakes::LoopbackHttp;

constexpr std::string_view canary_token = "canary-token-5f9e2c";

std::chrono::sys_days march_first() { return std::chrono::sys_days(std::chrono::year(2026) / 3 / 1); }

ampora::process::Launch day_launch(const EntsoeApi& api, std::string scope)
{
    return ampora::process::Launch {
        .program = AMPORA_COMPANION,
        .arguments = { "2026-03-01", std::move(scope) },
        .environment = { "ENTSOE_API_KEY=" + std::string(canary_token), "AMPORA_CAPTURE_PARENT_PIPE=1",
            "AMPORA_ENTSOE_API_BASE=" + api.base() },
        .standard_output = ampora::process::Output::Collect,
        .standard_error = ampora::process::Output::Collect,
        .standard_input = ampora::process::Input::Pipe,
    };
}

TEST(CompanionProgram, DayModeReportsProgressAndACaptureTheProgramReads)
{
    EntsoeApi api(std::string(canary_token), march_first());
    api.serve_zone("NL");
    api.serve_zone("BE");
    api.serve_border("BE", "NL");
    api.answer(EntsoeApi::Document::Load, "AT", { 429, "", "Too Many Requests" });
    api.serve_zone("FI");
    api.answer(EntsoeApi::Document::Generation, "FI", { 200, api.fixture("no_data", "") });
    auto child = ampora::process::spawn(day_launch(api, "electricity"));
    ASSERT_TRUE(child) << child.error().message;
    auto input = child->take_input();
    auto status = child->wait_for(std::chrono::seconds(120));
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << child->error_output();

    // Progress lines: one total, completed rising to it.
    std::istringstream lines(child->error_output());
    std::string line;
    int64_t last = -1, total = -1;
    while (std::getline(lines, line)) {
        auto progress = ampora::json::read(line);
        ASSERT_TRUE(progress) << line;
        if (total < 0)
            total = (*progress)["total"].get<int64_t>();
        EXPECT_EQ((*progress)["total"].get<int64_t>(), total);
        EXPECT_GT((*progress)["completed"].get<int64_t>(), last);
        last = (*progress)["completed"].get<int64_t>();
    }
    // Load and generation per zone, and every border's flows both ways.
    EXPECT_EQ(total, 84 + 2 * int64_t(ampora::companion::board_borders().size()));
    EXPECT_EQ(last, total);

    const auto& output = child->output();
    EXPECT_EQ(output.find(canary_token), std::string::npos);
    EXPECT_EQ(child->error_output().find(canary_token), std::string::npos);
    auto capture = ampora::json::read(output);
    ASSERT_TRUE(capture) << output;
    auto electricity = quillon_lib::energy_snapshot::read_feed<quillon_lib::energy_snapshot::ElectricityFeed>(
        ampora::json::write((*capture)["electricity"]));
    ASSERT_TRUE(electricity) << electricity.error().message;
    EXPECT_EQ(electricity->day, "2026-03-01");
    for (const auto& row : electricity->rows) {
        if (row.country == "FI") {
            // Load complete, but no generation reported: no gas or renewable figure, not zero.
            EXPECT_TRUE(row.partial);
            EXPECT_TRUE(row.loadGwh);
            EXPECT_FALSE(row.gasGwh);
            EXPECT_FALSE(row.renewablesShare);
        }
        if (row.country != "NL" && row.country != "BE")
            continue;
        EXPECT_FALSE(row.partial) << row.country;
        EXPECT_EQ(row.coverage, 1.0);
        ASSERT_TRUE(row.loadGwh);
        // 12 GW in the first UTC hour, 10 GW after it.
        EXPECT_NEAR(*row.loadGwh, 242.0, 1e-9);
        EXPECT_NEAR(row.gasGwh.value_or(0), 96.0, 1e-9);
        // Onshore wind counts; pumped-storage consumption does not.
        EXPECT_NEAR(row.renewablesShare.value_or(0), 72.0 / 242.0, 1e-9);
    }
    // The market-board input carries the served border's flows, 900 MW each way before noon.
    const auto& borders = (*capture)["marketBoard"]["borders"];
    ASSERT_EQ(borders.size(), ampora::companion::board_borders().size());
    EXPECT_EQ(borders[8]["from"], "BE");
    EXPECT_EQ(borders[8]["forwardMw"][11], 900.0);
    EXPECT_EQ(borders[8]["reverseMw"][12], 300.0);
    const auto warning = (*capture)["warning"].get<std::string>();
    EXPECT_NE(warning.find("Actual load for AT: ENTSO-E asked for fewer requests (HTTP 429)."), std::string::npos);
    EXPECT_EQ(warning.find(canary_token), std::string::npos);
    ASSERT_FALSE(api.seen().empty());
}

// The program's own runner: a refused key stops the asking at once, and the answer still comes back as
// a capture whose warning says why, with progress that reached its total.
TEST(CompanionProgram, TheProgramsRunnerTakesTheAnswerOfARefusedKey)
{
    EntsoeApi api(std::string(canary_token), march_first());
    api.answer(EntsoeApi::Document::Load, "AT", { 401, "Unauthorized " + std::string(canary_token), "Unauthorized" });
    ampora::process::Launch command;
    command.program = AMPORA_COMPANION;
    command.arguments = { "2026-03-01", "prices" };
    command.environment = { "ENTSOE_API_KEY=" + std::string(canary_token), "AMPORA_ENTSOE_API_BASE=" + api.base() };
    command.working_folder = std::filesystem::temp_directory_path();
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    auto output = quillon_lib::energy_snapshot::dated::entsoe_process::run(command,
        quillon_lib::energy_snapshot::dated::entsoe_process::day_idle_limit,
        [&](uint32_t completed, uint32_t total) { progress.emplace_back(completed, total); });
    ASSERT_TRUE(output) << output.error().message;
    EXPECT_EQ(api.seen().size(), 1U);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(output->find(canary_token), std::string::npos);
    auto capture = ampora::json::read(*output);
    ASSERT_TRUE(capture) << *output;
    EXPECT_NE((*capture)["warning"].get<std::string>().find("ENTSO-E did not accept the API key (HTTP 401)."),
        std::string::npos);
    EXPECT_EQ((*capture)["prices"]["zones"].size(), 43U);
    EXPECT_TRUE((*capture)["marketBoard"].is_object());
}

TEST(CompanionProgram, DayModeEndsPromptlyWhenItsInputCloses)
{
    EntsoeApi api(std::string(canary_token), march_first());
    LoopbackHttp::Answer silence;
    silence.silent = true;
    api.answer(EntsoeApi::Document::Load, "AT", silence);
    auto child = ampora::process::spawn(day_launch(api, "all"));
    ASSERT_TRUE(child) << child.error().message;
    auto input = child->take_input();
    for (int waited = 0; api.seen().empty() && waited < 100; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(api.seen().empty());
    // The key reaches the service but no longer the start-up environment block, which every process of
    // the person can read.
    EXPECT_NE(api.seen().front().path.find(canary_token), std::string::npos) << api.seen().front().path;
    std::ifstream in("/proc/" + std::to_string(child->pid()) + "/environ", std::ios::binary);
    std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(block.find("AMPORA_CAPTURE_PARENT_PIPE=1"), std::string::npos);
    EXPECT_EQ(block.find(canary_token), std::string::npos);
    const auto closed_at = std::chrono::steady_clock::now();
    input = {};
    auto status = child->wait_for(std::chrono::seconds(5));
    ASSERT_TRUE(status);
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::milliseconds(1500));
}

namespace entsoe_process = quillon_lib::energy_snapshot::dated::entsoe_process;

const ampora::json::Value* zone_entry(const ampora::json::Value& capture, std::string_view code)
{
    for (const auto& zone : capture["prices"]["zones"]) {
        if (zone["code"] == code)
            return &zone;
    }
    return nullptr;
}

// Answers claiming a period of centuries at quarter hours, replayed from small fixtures through the program's
// runner under the companion's memory limit: they are read over the asked day only.
TEST(CompanionProgram, AnswersClaimingCenturiesStayWithinTheDaysMemory)
{
    for (const char* name : { "hostile_ten_thousand_years", "hostile_century" }) {
        EntsoeApi api(std::string(canary_token), march_first());
        const LoopbackHttp::Answer hostile { 200, api.fixture(name, "") };
        api.http().respond_with([hostile](const LoopbackHttp::Seen&) { return std::optional(hostile); });
        auto command = day_launch(api, "prices");
        command.environment.push_back("AMPORA_ENTSOE_RUN_SECONDS=3");
        command.address_space_limit = quillon_lib::energy_snapshot::companion_address_space_limit;
        auto output = entsoe_process::run(command, entsoe_process::day_idle_limit, {});
        ASSERT_TRUE(output) << name << ": " << output.error().message;
        auto capture = ampora::json::read(*output);
        ASSERT_TRUE(capture) << *output;
        // AT's load is asked first; the answer's one value holds over its whole market day.
        const auto* austria = zone_entry(*capture, "AT");
        ASSERT_NE(austria, nullptr) << name;
        EXPECT_EQ((*austria)["avgLoadMw"], 6500.0) << name;
        rusage usage {};
        ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
#if !defined(__SANITIZE_ADDRESS__)
        // The largest child so far, in KiB: the companion reading a day holds a few MB. (Under AddressSanitizer
        // freed memory waits in quarantine, hundreds of MB of it, so only the normal tree can tell.)
        EXPECT_LT(usage.ru_maxrss, 100 * 1024) << name;
#endif
    }
}

// A service that never answers one request and drips another at two bytes a second: each request ends at
// its own deadline, the run at its own with what was read, the other zones kept.
TEST(CompanionProgram, SilentAndSlowAnswersEndAtTheirDeadlines)
{
    EntsoeApi api(std::string(canary_token), march_first());
    LoopbackHttp::Answer silence;
    silence.silent = true;
    api.answer(EntsoeApi::Document::Load, "AT", silence);
    LoopbackHttp::Answer slow { 200, api.fixture("generation", std::string(*ampora::companion::eic_of("AT"))) };
    slow.drip_bytes = 2;
    api.answer(EntsoeApi::Document::Generation, "AT", slow);
    api.serve_zone("BE");
    // A loopback service is not paced: a third wait, begun with a second of the run left, meets the run's end.
    api.answer(EntsoeApi::Document::Generation, "BG", silence);
    auto command = day_launch(api, "electricity");
    command.environment.push_back("AMPORA_ENTSOE_REQUEST_SECONDS=2");
    command.environment.push_back("AMPORA_ENTSOE_RUN_SECONDS=5");
    const auto started = std::chrono::steady_clock::now();
    auto output = entsoe_process::run(command, entsoe_process::day_idle_limit, {});
    // The run's deadline, and time for the companion to start and write its answer on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(12));
    ASSERT_TRUE(output) << output.error().message;
    auto capture = ampora::json::read(*output);
    ASSERT_TRUE(capture) << *output;
    const auto warning = (*capture)["warning"].get<std::string>();
    for (const char* part : { "Actual load for AT: ENTSO-E did not answer within 2 seconds.",
             "Generation per type for AT: ENTSO-E did not answer within 2 seconds.",
             "The capture reached its limit of 5 seconds before this was read." })
        EXPECT_NE(warning.find(part), std::string::npos) << part << " in " << warning;
    bool belgium_kept = false;
    for (const auto& row : (*capture)["electricity"]["rows"])
        belgium_kept = belgium_kept || (row["country"] == "BE" && row["loadGwh"] == 242.0);
    EXPECT_TRUE(belgium_kept) << *output;
}

}

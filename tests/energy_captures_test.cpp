// The captures as the program runs them: real curl against the loopback data proxy, the fake
// companion in its day, market-board and futures modes, the program's own neighbour operations and
// an hourly store in a folder of the test's; the snapshots written as they are stored.
#include "energy/records/snapshot_json.h"
#include "energy/services/proxy_settings.h"
#include "energy/snapshot/day_capture.h"
#include "energy/snapshot/latest_capture.h"
#include "energy/sources/companion.h"
#include "tests/fakes/capture_services.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/fakes/entsoe_api.h"
#include "tests/fakes/fake_curl.h"
#include "tests/support/companion_answers.h"
#include "tests/support/golden.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace quillon_lib::energy_snapshot {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::eex_switched;
using ampora::fakes::FakeEnergyProvider;
using ampora::fakes::KeysAre;
using ampora::fakes::ProxyAt;
using ampora::testing::replaced_all;

constexpr const char* day = "2026-01-05";

// The stored text with what changes from run to run (the capture time, the proxy's port) named.
std::string stored_form(const EnergySnapshot& snapshot, const DataProxy& proxy)
{
    EnergySnapshot fixed = snapshot;
    fixed.capturedAt = "{capturedAt}";
    // The built-in tables' readings are stamped with the moment they were read.
    for (auto& reading : fixed.supplementalReadings)
        reading.retrievedAt = "{retrievedAt}";
    return replaced_all(write_snapshot(fixed, ampora::json::Layout::Pretty), proxy.base(), "{proxy}");
}

// The hourly store in a folder of the test's for its lifetime.
class HourlyStoreAt {
public:
    HourlyStoreAt()
        : m_previous(set_hourly_store(m_folder.path() / "Hourly"))
    {
    }
    ~HourlyStoreAt() { set_hourly_store(m_previous); }
    HourlyStoreAt(const HourlyStoreAt&) = delete;
    HourlyStoreAt& operator=(const HourlyStoreAt&) = delete;
    std::filesystem::path folder() const { return m_folder.path() / "Hourly"; }

private:
    library::testing::TempFolder m_folder;
    std::optional<std::filesystem::path> m_previous;
};

void set_up_companion(FakeEnergyProvider& companion)
{
    companion.set(".progress", "{\"completed\": 1, \"total\": 2}\n{\"completed\": 2, \"total\": 2}\n");
    ampora::testing::answer_day_and_board(companion);
    ampora::testing::answer_futures(companion);
}

void expect_one_outcome_per_feed(const EnergySnapshot& snapshot)
{
    std::set<std::string> keys;
    for (const FeedResult& result : snapshot.feedResults) {
        EXPECT_TRUE(keys.insert(result.key).second) << "two results for " << result.key;
        EXPECT_TRUE(result.outcome) << result.key;
    }
}

TEST(EnergyCaptures, ARequestedDayAndTheLatestCaptureAsStored)
{
    DataProxy proxy(day);
    for (const char* other : { "2025-12-30", "2025-12-31", "2026-01-01", "2026-01-02", "2026-01-03", "2026-01-04" })
        proxy.serve_day(other);
    // The day's published board in the store's format with the day's own hour stamps, so its hours
    // reach the store.
    ampora::json::Value board = ampora::json::Value::parse(DataProxy::fixture("entsoe_board", day));
    board["version"] = 1;
    for (size_t hour = 0; hour < 24; ++hour)
        board["zones"][0]["hours"][hour] = int64_t { 1'767'571'200'000 } + int64_t(hour) * 3'600'000;
    proxy.answer(std::string("entsoe/board?date=") + day, { .body = board.dump() });
    ProxyAt at(proxy.base());
    KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
    FakeEnergyProvider companion;
    set_up_companion(companion);
    HourlyStoreAt store;

    std::vector<std::pair<uint32_t, uint32_t>> progress;
    auto requested = dated::capture_scoped(day, eex_switched(true), std::nullopt,
        [&](uint32_t completed, uint32_t total) { progress.emplace_back(completed, total); });
    ASSERT_TRUE(requested) << requested.error().message;
    EXPECT_EQ(progress, (std::vector<std::pair<uint32_t, uint32_t>> { { 1, 2 }, { 2, 2 } }));
    expect_one_outcome_per_feed(*requested);
    std::string written = stored_form(*requested, proxy);
    EXPECT_EQ(written, ampora::testing::golden("tests/golden/energy_capture_day.json", written));
    // The published board of the day kept its hours in the store.
    EXPECT_TRUE(std::filesystem::exists(store.folder()));

    auto latest = run_latest_capture(eex_switched(true));
    ASSERT_TRUE(latest) << latest.error().message;
    expect_one_outcome_per_feed(*latest);
    written = stored_form(*latest, proxy);
    EXPECT_EQ(written, ampora::testing::golden("tests/golden/energy_capture_latest.json", written));
}

TEST(EnergyCaptures, TheBuiltInProxyCannotBeReached)
{
    KeysAre keys({});
    FakeEnergyProvider companion;
    // A board with nothing in it: the capture keeps no board and goes on.
    companion.set(".market-board.out", R"({"day": "2026-01-05", "zones": [], "warnings": []})");
    auto requested = dated::capture_scoped(day, {}, std::nullopt, {});
    ASSERT_TRUE(requested) << requested.error().message;
    for (std::string_view key : { "storage", "lng", "electricity", "prices" }) {
        auto result = std::ranges::find(requested->feedResults, key, &FeedResult::key);
        ASSERT_NE(result, requested->feedResults.end()) << key;
        EXPECT_TRUE(result->detail.starts_with("The provider could not be reached.")) << key << ": " << result->detail;
    }

    auto latest = run_latest_capture({});
    ASSERT_FALSE(latest);
    EXPECT_EQ(latest.error().message,
        "The provider could not be reached. No provider returned market data. Your saved snapshot is still open.");
}

// The built companion in the program's place while this lives. The program hands the companion only its own
// variables; a wrapper adds the test's service and `settings` ("NAME=value " each).
class BuiltCompanionAt {
public:
    explicit BuiltCompanionAt(const std::string& base, const std::string& settings = {})
    {
        auto wrapper = m_folder.path() / "energy-provider";
        library::testing::write_program(wrapper,
            "#!/bin/sh\nAMPORA_ENTSOE_API_BASE='" + base + "' " + settings + "exec '" + std::string(AMPORA_COMPANION)
                + "' \"$@\"\n");
        m_previous = testing::replace_companion_path(wrapper);
    }
    ~BuiltCompanionAt() { testing::replace_companion_path(m_previous); }
    BuiltCompanionAt(const BuiltCompanionAt&) = delete;
    BuiltCompanionAt& operator=(const BuiltCompanionAt&) = delete;

private:
    library::testing::TempFolder m_folder;
    std::filesystem::path m_previous;
};

// The built companion in the program's place, asking the loopback ENTSO-E API for a requested day's
// electricity: the feed records the direct run.
TEST(EnergyCaptures, ARequestedDayThroughTheBuiltCompanionRecordsTheDirectRun)
{
    const char* direct_day = "2026-03-01";
    ampora::fakes::EntsoeApi api("entsoe-key", std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));
    for (const char* zone : { "NL", "BE", "FR" })
        api.serve_zone(zone);
    DataProxy proxy(direct_day);
    ProxyAt at(proxy.base());
    KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
    HourlyStoreAt store;
    std::optional<BuiltCompanionAt> companion(std::in_place, api.base());
    auto requested = dated::capture_scoped(direct_day, {}, "electricity", {});
    companion.reset();
    ASSERT_TRUE(requested) << requested.error().message;
    auto electricity = std::ranges::find(requested->feedResults, "electricity", &FeedResult::key);
    ASSERT_NE(electricity, requested->feedResults.end());
    EXPECT_TRUE(electricity->detail.find("Direct ENTSO-E API") != std::string::npos) << electricity->detail;
    EXPECT_FALSE(api.seen().empty());
}

// An ENTSO-E service that never answers, or answers two bytes a second, holds a requested day no longer than
// the direct run's deadline: the capture ends with the proxy's feeds and says what timed out.
TEST(EnergyCaptures, ASilentOrSlowEntsoeEndsTheDayAtItsDeadlineWithTheOtherFeedsKept)
{
    const char* direct_day = "2026-03-01";
    ampora::fakes::LoopbackHttp::Answer silent;
    silent.silent = true;
    ampora::fakes::LoopbackHttp::Answer slow { 200, std::string(400, ' ') + "<GL_MarketDocument/>" };
    slow.drip_bytes = 2;
    for (const auto& [name, answer] : { std::pair { "silent", silent }, std::pair { "slow", slow } }) {
        ampora::fakes::EntsoeApi api("entsoe-key", std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));
        api.http().respond_with([answer](const ampora::fakes::LoopbackHttp::Seen&) { return std::optional(answer); });
        DataProxy proxy(direct_day);
        ProxyAt at(proxy.base());
        KeysAre keys({ { KeyOwner::Entsoe, "entsoe-key" } });
        HourlyStoreAt store;
        std::optional<BuiltCompanionAt> companion(
            std::in_place, api.base(), "AMPORA_ENTSOE_REQUEST_SECONDS=1 AMPORA_ENTSOE_RUN_SECONDS=4 ");
        const auto started = std::chrono::steady_clock::now();
        auto requested = dated::capture_scoped(direct_day, {}, std::nullopt, {});
        const auto took = std::chrono::steady_clock::now() - started;
        companion.reset();
        ASSERT_TRUE(requested) << name << ": " << requested.error().message;
        // The run's four seconds, and room for a loaded machine.
        EXPECT_LT(took, std::chrono::seconds(10)) << name;
        auto storage = std::ranges::find(requested->feedResults, "storage", &FeedResult::key);
        ASSERT_NE(storage, requested->feedResults.end()) << name;
        EXPECT_EQ(storage->outcome, FeedOutcome::Reported) << name << ": " << storage->detail;
        auto electricity = std::ranges::find(requested->feedResults, "electricity", &FeedResult::key);
        ASSERT_NE(electricity, requested->feedResults.end()) << name;
        for (const char* part : { "ENTSO-E did not answer within 1 second.",
                 "The capture reached its limit of 4 seconds before this was read." })
            EXPECT_NE(electricity->detail.find(part), std::string::npos) << name << ": " << electricity->detail;
    }
}
}
}

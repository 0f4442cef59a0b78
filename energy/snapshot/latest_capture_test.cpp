#include "energy/snapshot/latest_capture.h"

#include "energy/services/proxy_settings.h"
#include "tests/fakes/capture_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quillon_lib::energy_snapshot {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::eex_switched;
using ampora::fakes::ProxyAt;
using ampora::fakes::ScriptedNeighbours;
using ampora::json::Value;

constexpr const char* day = "2026-01-05";

const FeedResult* result_of(const EnergySnapshot& snapshot, std::string_view key)
{
    auto found = std::ranges::find(snapshot.feedResults, key, &FeedResult::key);
    return found == snapshot.feedResults.end() ? nullptr : &*found;
}

TEST(LatestCapture, FeedsOfTheProxyBecomeFiguresBoardWeekAndSources)
{
    DataProxy proxy(day);
    ProxyAt at(proxy.base());
    ScriptedNeighbours neighbours;
    neighbours.on_assemble = [](const board::BoardInputs&) -> ampora::Result<Value> {
        return Value::parse(R"({"day": "2026-01-05", "zones": [{"code": "AT", "price": {"value": 98.4}}]})");
    };
    neighbours.on_attach_week
        = [](std::vector<Country>&, std::string_view, const auto&, const Value*) -> ampora::Result<generation::Week> {
        generation::Week week;
        week.days_with_readings = 7;
        week.source.key = "generationWeek";
        return week;
    };
    auto snapshot = run_latest_capture(eex_switched(false), neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;

    std::vector<std::string> keys;
    for (const EnergySource& source : snapshot->sources)
        keys.push_back(source.key);
    EXPECT_EQ(keys, (std::vector<std::string> { "storage", "lng", "electricity", "prices", "generationWeek" }));
    EXPECT_FALSE(snapshot->requestedDay);
    EXPECT_TRUE(snapshot->marketBoard);
    const FeedResult* board = result_of(*snapshot, "marketBoard");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->reportedDate, day);
    EXPECT_FALSE(result_of(*snapshot, "storage"));
    EXPECT_FALSE(result_of(*snapshot, "prices"));
    EXPECT_TRUE(std::ranges::is_sorted(snapshot->countries, std::ranges::less {}, &Country::name));
    auto calls = neighbours.calls();
    // Today's board is not served: the board day is the published electricity day, completed here.
    EXPECT_NE(std::ranges::find(calls, "acquire 2026-01-05"), calls.end());
    EXPECT_NE(std::ranges::find(calls, "attach_week 2026-01-05"), calls.end());
    EXPECT_NE(std::ranges::find(calls, "load_supplemental 2026-01-05"), calls.end());
    EXPECT_EQ(std::ranges::find(calls, "capture_eex"), calls.end());
    ASSERT_EQ(neighbours.assembled().size(), 1u);
    const board::BoardInputs inputs = neighbours.assembled()[0];
    EXPECT_EQ(inputs.latestDay, day);
    EXPECT_TRUE(inputs.gas && inputs.lng && inputs.prices);
}

TEST(LatestCapture, AStorageFeedWithoutReportsIsListedWithNoDataAndItsNotesKept)
{
    DataProxy proxy(day);
    ProxyAt at(proxy.base());
    proxy.answer("agsi/snapshot",
        { .body = R"({"gasDay": "2026-01-05", "sample": false, "countries": [{"code": "AT", "name": "Austria",
            "gasDayStart": "2026-01-05", "status": "N"}]})" });
    std::string sample_prices = DataProxy::fixture("power_latest", day);
    sample_prices.replace(sample_prices.find("\"sample\": false"), 15, "\"sample\": true");
    proxy.answer("power/latest", { .body = sample_prices });
    ScriptedNeighbours neighbours;
    auto snapshot = capture_latest(eex_switched(false), neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    const FeedResult* storage = result_of(*snapshot, "storage");
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->outcome, FeedOutcome::NoData);
    EXPECT_EQ(storage->detail, "The source returned no usable country observations.");
    EXPECT_EQ(storage->sourceUrl, proxy.base() + "/agsi/snapshot?date=2026-01-05");
    auto austria = std::ranges::find(snapshot->countries, "AT", &Country::code);
    ASSERT_NE(austria, snapshot->countries.end());
    EXPECT_NE(
        std::ranges::find(austria->notes, "Gas storage has no reported data for 2026-01-05."), austria->notes.end());
    EXPECT_FALSE(std::ranges::any_of(austria->metrics, [](const Metric& metric) { return metric.key == "price"; }));

    const FeedResult* prices = result_of(*snapshot, "prices");
    ASSERT_NE(prices, nullptr);
    EXPECT_EQ(prices->outcome, FeedOutcome::Sample);
    // The sample feed still reaches the board's inputs.
    ASSERT_EQ(neighbours.assembled().size(), 1u);
    EXPECT_TRUE(neighbours.assembled()[0].prices);
}

// An impossible gas figure never reaches the board: it is dropped before the board's inputs are made, and the
// storage feed says so.
TEST(LatestCapture, AnImpossibleGasFigureIsDroppedBeforeTheBoardIsBuilt)
{
    DataProxy proxy(day);
    ProxyAt at(proxy.base());
    std::string storage = DataProxy::fixture("agsi_snapshot", day);
    storage.replace(storage.find("\"full\": 78.42"), 13, "\"full\": -78.42");
    proxy.answer("agsi/snapshot", { .body = storage });
    ScriptedNeighbours neighbours;
    auto snapshot = capture_latest(eex_switched(false), neighbours);
    ASSERT_TRUE(snapshot) << snapshot.error().message;

    ASSERT_EQ(neighbours.assembled().size(), 1u);
    const auto gas = neighbours.assembled()[0].gas;
    ASSERT_TRUE(gas);
    EXPECT_EQ(gas->dump().find("-78.42"), std::string::npos) << gas->dump();
    EXPECT_NE(gas->dump().find("79.1"), std::string::npos) << gas->dump();
    const FeedResult* result = result_of(*snapshot, "storage");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->outcome, FeedOutcome::Reported);
    EXPECT_EQ(result->status, FeedStatus::Partial);
    EXPECT_EQ(result->detail, "Dropped Gas storage fill -78.42 % for AT: a fill lies between 0 and 100 %.");
    auto austria = std::ranges::find(snapshot->countries, "AT", &Country::code);
    ASSERT_NE(austria, snapshot->countries.end());
    EXPECT_FALSE(
        std::ranges::any_of(austria->metrics, [](const Metric& metric) { return metric.key == "storageFill"; }));
    EXPECT_TRUE(
        std::ranges::any_of(austria->metrics, [](const Metric& metric) { return metric.key == "storageVolume"; }));
}

TEST(LatestCapture, NothingReturnedFailsAndTheReasonsAreTheProvidersOwn)
{
    ProxyAt at("http://127.0.0.1:9/api");
    ScriptedNeighbours neighbours;
    neighbours.on_load_supplemental = [](std::string_view, std::optional<std::string_view>) {
        supplemental::Filed filed;
        filed.feedResults.push_back(FeedResult { .key = "desnzFuel", .status = FeedStatus::Available });
        return filed;
    };
    auto latest = capture_latest(eex_switched(false), neighbours);
    ASSERT_TRUE(latest) << latest.error().message;
    for (std::string_view key : { "storage", "lng", "electricity", "prices" }) {
        const FeedResult* result = result_of(*latest, key);
        ASSERT_NE(result, nullptr) << key;
        EXPECT_EQ(result->detail, "The provider could not be reached.");
    }
    EXPECT_EQ(result_of(*latest, "marketBoard")->detail, "No electricity or price reporting day was available.");
    EXPECT_EQ(result_of(*latest, "generationWeek")->detail, "No electricity or price reporting day was available.");

    auto failed = run_latest_capture(eex_switched(true), neighbours);
    ASSERT_FALSE(failed);
    // The providers' cause leads, said once for the four feeds that gave it.
    EXPECT_EQ(failed.error().message, "The provider could not be reached. " + std::string(nothing_returned_text));
    EXPECT_TRUE(neighbours.called("capture_eex"));
}

TEST(LatestCapture, AThrowingWorkerFailsTheCaptureByItsLabel)
{
    ProxyAt at("http://127.0.0.1:9/api");
    ScriptedNeighbours neighbours;
    neighbours.on_capture_eex = [](std::optional<std::string_view>) -> eex::Capture { throw std::runtime_error("x"); };
    auto failed = run_latest_capture(eex_switched(true), neighbours);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The EEX provider worker stopped unexpectedly.");
}

}
}

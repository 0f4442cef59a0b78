#include "energy/snapshot/source_refresh.h"

#include "energy/services/proxy_settings.h"
#include "tests/fakes/capture_services.h"

#include <gtest/gtest.h>

#include <array>

namespace quillon_lib::energy_snapshot::source_refresh {
namespace {

using ampora::json::Value;
using Services = ampora::fakes::CaptureServices;

constexpr const char* day = "2026-01-05";

EnergySnapshot stored_capture()
{
    EnergySnapshot stored;
    stored.capturedAt = "2026-01-06T08:00:00.000000000Z";
    stored.requestedDay = day;
    stored.sources.push_back(EnergySource { .key = "prices", .name = "Day-ahead electricity prices", .date = day });
    stored.feedResults.push_back(FeedResult { .key = "prices", .status = FeedStatus::Available, .detail = "old" });
    stored.feedResults.push_back(FeedResult { .key = "storage", .status = FeedStatus::Available, .detail = "kept" });
    Country austria { .code = "AT", .name = "Austria", .loadCoverage = 1.0 };
    austria.record("prices", "price", "Day-ahead electricity price", 80, "€/MWh");
    austria.record("electricity", "demand", "Electricity demand", 150, "GWh");
    austria.notes = { "LNG send-out is estimated.", "Gas storage figures are estimated.",
        "ENTSO-E load coverage for 2026-01-05: 20/24 complete UTC hours." };
    stored.countries.push_back(austria);
    stored.countries.push_back(Country { .code = "FR", .name = "France", .loadCoverage = 0.5 });
    return stored;
}

TEST(SourceRefresh, AnotherDayOrNoDayIsRefused)
{
    Services services(day);
    EnergySnapshot stored = stored_capture();
    stored.requestedDay = "2025-03-01";
    auto refreshed = refresh_source(day, "prices", {}, stored, {}, services.neighbours);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().message, "Select the original snapshot day to refresh this source.");
    stored.requestedDay.reset();
    EXPECT_FALSE(refresh_source(day, "prices", {}, stored, {}, services.neighbours));
    // The day of the stored board stands in for a missing requested day.
    stored.marketBoard = Value::parse(R"({"day": "2026-01-04"})");
    EXPECT_FALSE(refresh_source(day, "prices", {}, stored, {}, services.neighbours));
    EXPECT_TRUE(services.neighbours.calls().empty());
}

TEST(SourceRefresh, AnUnavailableFreshSourceKeepsTheSavedReadings)
{
    Services services(day);
    services.proxy.answer("power/latest?date=2026-01-05", { .status = 500, .body = "" });
    auto refreshed = refresh_source(day, "prices", {}, stored_capture(), {}, services.neighbours);
    ASSERT_TRUE(refreshed) << refreshed.error().message;
    auto prices = std::ranges::find(refreshed->feedResults, "prices", &FeedResult::key);
    ASSERT_NE(prices, refreshed->feedResults.end());
    EXPECT_EQ(prices->status, FeedStatus::Available);
    EXPECT_EQ(prices->reportedDate, day);
    EXPECT_TRUE(prices->detail.ends_with(" Kept the saved readings for 2026-01-05. Requested this source only. "
                                         "Other sources are from the revision saved 2026-01-06T08:00:00.000000000Z."))
        << prices->detail;
    // The other feed results come first, the fresh ones after them.
    EXPECT_EQ(refreshed->feedResults.front().key, "storage");
    EXPECT_EQ(refreshed->sources.size(), 1u);
    EXPECT_NE(refreshed->capturedAt, "2026-01-06T08:00:00.000000000Z");
    EXPECT_EQ(refreshed->countries.at(0).metrics.size(), 2u);
}

TEST(SourceRefresh, ElectricityReplacesItsFiguresNotesAndCoverage)
{
    Services services(day);
    auto refreshed = refresh_source(day, "electricity", {}, stored_capture(), {}, services.neighbours);
    ASSERT_TRUE(refreshed) << refreshed.error().message;
    const Country& austria = refreshed->countries.at(0);
    const Country& france = refreshed->countries.at(1);
    // The served table's AT row is complete; France is absent from the fresh capture's figures.
    EXPECT_EQ(austria.loadCoverage, 1.0);
    EXPECT_EQ(std::ranges::count_if(austria.metrics, [](const Metric& metric) { return metric.key == "demand"; }), 1);
    EXPECT_TRUE(std::ranges::none_of(
        austria.notes, [](const std::string& note) { return note.starts_with("ENTSO-E load coverage for"); }));
    EXPECT_NE(std::ranges::find(austria.notes, "LNG send-out is estimated."), austria.notes.end());
    EXPECT_FALSE(france.loadCoverage && *france.loadCoverage == 0.5);
}

TEST(SourceRefresh, ASourceThatGivesNoResultIsUnavailable)
{
    Services services(day);
    auto refreshed = refresh_source(day, "elia", {}, stored_capture(), {}, services.neighbours);
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error().message, "This source is unavailable. Check Data sources in Settings.");
}

TEST(SourceRefresh, TheLivePriceZoneOfTheStoredCaptureIsAskedAgain)
{
    Services services(day);
    services.neighbours.on_load_supplemental = [](std::string_view, std::optional<std::string_view>) {
        supplemental::Filed filed;
        filed.feedResults.push_back(FeedResult { .key = "zenthal", .status = FeedStatus::Available });
        return filed;
    };
    EnergySnapshot by_reading = stored_capture();
    by_reading.supplementalReadings.push_back(supplemental::Reading { .source = "zenthal", .place = "DK1" });
    EnergySnapshot by_address = stored_capture();
    by_address.feedResults.push_back(FeedResult {
        .sourceUrl = "https://prices.example/api/v1/prices?zone=SE3&from=2026-01-05&to=2026-01-05", .key = "zenthal" });
    EnergySnapshot unknown = stored_capture();
    unknown.supplementalReadings.push_back(supplemental::Reading { .source = "zenthal", .place = "XX9" });
    for (const EnergySnapshot& stored : { by_reading, by_address, unknown })
        ASSERT_TRUE(refresh_source(day, "zenthal", {}, stored, {}, services.neighbours));
    EXPECT_EQ(services.neighbours.zones(),
        (std::vector<std::string> { "DK1", "SE3", std::string(zenthal::Zone::default_zone().code()) }));
}

TEST(SourceRefresh, TheBoardMergeKeepsTheStoredGasCellsOfTheDay)
{
    Services services(day);
    services.neighbours.on_assemble = [](const board::BoardInputs&) -> ampora::Result<Value> {
        return Value::parse(R"({"day": "2026-01-05", "mode": "stored-zones", "zones": [{"code": "AT",
            "price": {"value": 90}}], "borders": [], "countries": [{"code": "AT"}]})");
    };
    EnergySnapshot stored = stored_capture();
    stored.marketBoard = Value::parse(R"({"day": "2026-01-05", "zones": [{"code": "AT", "price": {"value": 80}}],
        "countries": [{"code": "AT", "gasFill": {"value": 50}}, {"code": "FR", "lngSendOut": {"value": 7}}]})");
    stored.sources.push_back(EnergySource { .key = "marketBoard", .date = "2026-01-04" });
    auto refreshed = refresh_source(day, "marketBoard", {}, stored, {}, services.neighbours);
    ASSERT_TRUE(refreshed) << refreshed.error().message;
    ASSERT_TRUE(refreshed->marketBoard);
    EXPECT_TRUE(ampora::json::equal(*refreshed->marketBoard,
        Value::parse(R"({"day": "2026-01-05", "mode": "stored-zones", "zones": [{"code": "AT", "price": {"value": 90}}],
            "borders": [], "countries": [{"code": "AT", "gasFill": {"value": 50}}, {"code": "FR",
            "lngSendOut": {"value": 7}}]})")))
        << refreshed->marketBoard->dump();
    auto board_sources = std::ranges::count(refreshed->sources, "marketBoard", &EnergySource::key);
    EXPECT_EQ(board_sources, 1);
    EXPECT_EQ(std::ranges::find(refreshed->sources, "marketBoard", &EnergySource::key)->date, day);

    // Without a fresh board the stored one stays and is said to be kept.
    services.neighbours.on_assemble
        = [](const board::BoardInputs&) -> ampora::Result<Value> { return ampora::fail("No board."); };
    auto kept = refresh_source(day, "marketBoard", {}, stored, {}, services.neighbours);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept->marketBoard, stored.marketBoard);
    const FeedResult& result = kept->feedResults.back();
    EXPECT_EQ(result.key, "marketBoard");
    EXPECT_NE(result.status, FeedStatus::Unavailable);
    EXPECT_NE(result.detail.find(" Kept the saved market board. Requested this source only."), std::string::npos)
        << result.detail;
}

TEST(SourceRefresh, NotesBelongToTheirSource)
{
    struct Case {
        std::string_view key;
        std::string_view note;
        bool belongs;
    };
    const Case cases[] = {
        { "lng", "LNG send-out is estimated.", true },
        { "storage", "LNG send-out is estimated.", false },
        { "storage", "Gas storage has no reported data for 2026-01-05.", true },
        { "prices", "A national day-ahead price requires a price.", true },
        { "electricity", "Morvane dated table · Gas-fired generation · x", true },
        { "electricity", "The source gives no zone coverage by production type.", true },
        { "electricity", "Gas storage figures are estimated.", false },
        { "zenthal", "LNG send-out is estimated.", false },
    };
    for (const Case& item : cases)
        EXPECT_EQ(source_note(item.key, item.note), item.belongs) << item.key << ": " << item.note;
}

TEST(SourceRefresh, BoardCellsAreCopiedByTheirMatch)
{
    Value into = Value::parse(R"({"countries": [{"code": "AT", "gasFill": {"value": 1}, "lngSendOut": {"value": 2}},
        {"code": "FR"}, 5, {"gasFill": {"value": 9}}]})");
    Value from = Value::parse(R"({"countries": [{"code": "AT", "gasFill": {"value": 10}, "gasStock": {"value": 11},
        "lngSendOut": {"value": 12}}, {"gasStock": {"value": 13}}]})");
    constexpr std::array<std::string_view, 3> cells { "gasFill", "gasStock", "gasWithdrawal" };
    copy_board_fields(into, from, "countries", "code", cells);
    EXPECT_TRUE(ampora::json::equal(
        into, Value::parse(R"({"countries": [{"code": "AT", "gasFill": {"value": 10}, "gasStock": {"value": 11},
        "lngSendOut": {"value": 2}}, {"code": "FR"}, 5, {"gasFill": {"value": 9}, "gasStock": {"value": 13}}]})")))
        << into.dump();

    Value empty = Value::parse(R"({"countries": []})");
    Value unchanged = into;
    copy_board_fields(unchanged, empty, "countries", "code", cells);
    EXPECT_EQ(unchanged, into);
}

}
}

#include "energy/snapshot/feed_reading.h"

#include "energy/records/directory.h"
#include "energy/services/direct_addresses.h"
#include "energy/services/proxy_settings.h"
#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillon_lib::energy_snapshot::dated {
namespace {

using ampora::fakes::DataProxy;
using ampora::fakes::ProxyAt;
using ampora::json::Value;

constexpr const char* feed_day = "2026-01-05";

DayCapture capture_of(std::initializer_list<std::pair<const char*, const char*>> countries)
{
    DayCapture capture { .day = feed_day };
    for (const auto& [code, name] : countries)
        capture.countries[code] = Country { .code = code, .name = name, .region = "Western Europe" };
    return capture;
}

GasCapture storage_feed(const std::string& gas_day, std::string label = "Direct GIE API")
{
    GasFeed feed { .gasDay = gas_day,
        .countries
        = { GasRow { .code = "AT", .name = "Austria", .gasDayStart = gas_day, .status = "C", .full = 41.15 } } };
    auto made = source("storage", "GIE AGSI+", gas_day, "agsi/snapshot", SampleData::No, "GIE");
    return GasCapture { feed, *made, std::move(label) };
}

bool has_figure(const Country& country, std::string_view key, std::string_view source)
{
    return std::ranges::any_of(
        country.metrics, [&](const Metric& metric) { return metric.key == key && metric.source == source; });
}

TEST(FeedReading, GasFeedOfTheDayOfAnotherDayWithoutFiguresOrWithANote)
{
    struct Case {
        std::string name;
        std::expected<GasCapture, FeedNote> answer;
        FeedResult expected;
        bool kept;
    };
    GasCapture empty = storage_feed(feed_day);
    empty.feed.countries[0].status = "N";
    const Case cases[] = {
        { "the day", storage_feed(feed_day),
            { .reportedDate = feed_day,
                .outcome = FeedOutcome::Reported,
                .key = "storage",
                .status = FeedStatus::Available,
                .detail = "1 countries · Direct GIE API" },
            true },
        { "another day", storage_feed("2026-01-04", "Morvane dated API"),
            { .reportedDate = "2026-01-04",
                .outcome = FeedOutcome::OtherDay,
                .key = "storage",
                .status = FeedStatus::Unavailable,
                .detail = "Saved readings for 2026-01-04. 1 countries · Morvane dated API" },
            true },
        { "no figure", empty,
            { .outcome = FeedOutcome::NoData,
                .key = "storage",
                .status = FeedStatus::Unavailable,
                .detail = "The source returned no country readings." },
            false },
        { "a note", std::unexpected(FeedNote { "The source returned sample data.", std::nullopt, FeedOutcome::Sample }),
            { .outcome = FeedOutcome::Sample,
                .key = "storage",
                .status = FeedStatus::Unavailable,
                .detail = "The source returned sample data." },
            false },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        DayCapture capture = capture_of({ { "AT", "Austria" } });
        std::optional<Value> slot;
        GasWorker worker(std::string(gas_worker_label), [&] { return item.answer; });
        ASSERT_TRUE(Capture::read(capture, "storage", Capture { Capture::Gas { &worker, &slot } }));
        ASSERT_EQ(capture.feedResults.size(), 1u);
        EXPECT_EQ(capture.feedResults[0], item.expected);
        EXPECT_EQ(capture.sources.size(), item.kept ? 1u : 0u);
        EXPECT_EQ(has_figure(capture.countries.at("AT"), "storageFill", "storage"), item.kept);
        EXPECT_EQ(slot.has_value(), item.answer.has_value());
    }
}

TEST(FeedReading, AGasWorkerThatThrowsFailsTheCaptureWithItsLabel)
{
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    GasWorker worker(std::string(gas_worker_label),
        []() -> std::expected<GasCapture, FeedNote> { throw std::runtime_error("lost"); });
    auto read = Capture::read(capture, "storage", Capture { Capture::Gas { &worker, nullptr } });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "The gas provider worker stopped unexpectedly.");
    EXPECT_TRUE(capture.feedResults.empty());
}

ElectricityFeed table(std::vector<ElectricityRow> rows, std::string table_day = feed_day)
{
    return ElectricityFeed { .day = std::move(table_day), .rows = std::move(rows) };
}

ElectricityRow full_row(const char* code)
{
    return { .country = code, .coverage = 1.0, .loadGwh = 150, .gasGwh = 20, .renewablesShare = 0.5 };
}

TEST(FeedReading, ACompleteDirectTableNeverWaitsForThePublishedOne)
{
    DataProxy proxy(feed_day);
    ProxyAt at(proxy.base());
    DayCapture capture = capture_of({ { "AT", "Austria" }, { "DE", "Germany" } });
    bool table_asked = false;
    {
        TableWorker worker(std::string(table_worker_label), [&]() -> ampora::Result<ElectricityFeed> {
            table_asked = true;
            return table({});
        });
        ASSERT_TRUE(Capture::read(
            capture, "electricity", Capture { Capture::Electricity { table({ full_row("AT") }), nullptr } }));
    }
    // The worker above ran (it always joins) but the reader never took its table.
    EXPECT_TRUE(table_asked);
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].detail, "1 countries · Direct ENTSO-E API");
    ASSERT_EQ(capture.sources.size(), 1u);
    EXPECT_EQ(capture.sources[0].url,
        direct_addresses().entsoe_web + "/generation/r2/actualGenerationPerProductionType/show");
    for (const auto& seen : proxy.seen())
        EXPECT_NE(seen.path, "/api/entsoe/table?date=2026-01-05");
}

TEST(FeedReading, TheDatedTableFillsWhatTheDirectPartLacks)
{
    DataProxy proxy(feed_day);
    ProxyAt at(proxy.base());
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    ElectricityRow direct = full_row("AT");
    direct.gasGwh.reset();
    direct.renewablesShare.reset();
    ElectricityRow published = full_row("AT");
    published.renewablesShare.reset();
    TableWorker worker(
        std::string(table_worker_label), [&] { return ampora::Result<ElectricityFeed>(table({ published })); });
    ASSERT_TRUE(Capture::read(capture, "electricity", Capture { Capture::Electricity { table({ direct }), &worker } }));

    const std::string table_url = proxy.base() + "/entsoe/table?date=2026-01-05";
    const Country& austria = capture.countries.at("AT");
    EXPECT_TRUE(has_figure(austria, "gasGeneration", "electricity"));
    EXPECT_EQ(std::ranges::count_if(austria.metrics, [](const Metric& metric) { return metric.key == "demand"; }), 1);
    ASSERT_FALSE(austria.notes.empty());
    EXPECT_EQ(austria.notes.back(), "Morvane dated table · Gas-fired generation · " + table_url);
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].detail, "1 countries · Direct ENTSO-E API and Morvane dated API");
    ASSERT_EQ(capture.sources.size(), 1u);
    EXPECT_EQ(capture.sources[0].url, table_url);
    EXPECT_TRUE(capture.sources[0].attribution.ends_with(
        " Country notes identify readings filled from the dated table. Other daily readings came directly from "
        "ENTSO-E."));
}

TEST(FeedReading, AnIncompleteDirectPartKeepsItsFiguresWhenTheTableFails)
{
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    ElectricityRow direct = full_row("AT");
    direct.gasGwh.reset();
    direct.renewablesShare.reset();
    TableWorker worker(std::string(table_worker_label),
        [] { return ampora::Result<ElectricityFeed>(ampora::fail("The provider could not be reached.")); });
    ASSERT_TRUE(Capture::read(capture, "electricity", Capture { Capture::Electricity { table({ direct }), &worker } }));
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].detail,
        "1 countries · Direct ENTSO-E API. Published table: The provider could not be reached.");
    EXPECT_TRUE(has_figure(capture.countries.at("AT"), "demand", "electricity"));
}

TEST(FeedReading, WithoutADirectPartTheTableIsFetchedAndCheckedForTheDay)
{
    DataProxy proxy(feed_day);
    ProxyAt at(proxy.base());
    proxy.answer("entsoe/table?date=2026-01-05", { .body = R"({"day": "2026-01-04", "rows": [], "sample": false})" });
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    ASSERT_TRUE(Capture::read(capture, "electricity", Capture { Capture::Electricity {} }));
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].outcome, FeedOutcome::OtherDay);
    EXPECT_EQ(capture.feedResults[0].status, FeedStatus::Unavailable);
    EXPECT_TRUE(capture.sources.empty());
}

PriceFeed price_feed(std::string feed_day, double price)
{
    return PriceFeed { .date = std::move(feed_day),
        .zones = { Zone {
            .code = "AT", .country = "AT", .avgPriceEur = price, .avgLoadMw = 6000, .completeLoadWeight = true } },
        .attribution = "Zone prices" };
}

TEST(FeedReading, DirectPricesAreUsedWithoutReadingTheZonePrices)
{
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    std::optional<Value> slot;
    ASSERT_TRUE(Capture::read(
        capture, "prices", Capture { Capture::Prices { price_feed(feed_day, 80), std::string("never read"), &slot } }));
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].detail, "1 countries · Direct ENTSO-E API");
    EXPECT_EQ(capture.sources.at(0).url, direct_addresses().entsoe_web + "/transmission-domain/r2/dayAheadPrices/show");
    EXPECT_FALSE(slot);
}

TEST(FeedReading, ZonePricesOfTheDayFillAnEmptySlotAndAWrongTypeIsAFailure)
{
    DataProxy proxy(feed_day);
    ProxyAt at(proxy.base());
    // A direct feed that gives no country a price is dropped without a trace.
    PriceFeed useless = price_feed(feed_day, 80);
    useless.zones.clear();
    DayCapture capture = capture_of({ { "AT", "Austria" } });
    std::optional<Value> slot;
    Value zone_prices = to_value(price_feed(feed_day, 90));
    ASSERT_TRUE(Capture::read(capture, "prices", Capture { Capture::Prices { useless, zone_prices, &slot } }));
    ASSERT_EQ(capture.feedResults.size(), 1u);
    EXPECT_EQ(capture.feedResults[0].detail, "1 countries · Morvane dated API");
    EXPECT_EQ(capture.sources.at(0).url, proxy.base() + "/power/latest?date=2026-01-05");
    EXPECT_EQ(capture.sources.at(0).attribution, "Zone prices");
    EXPECT_EQ(slot, zone_prices);

    // The detail names the place the answer could not be read, never the reader's own words.
    Value not_a_number = to_value(price_feed(feed_day, 90));
    not_a_number["zones"][0]["avgPriceEur"] = "NaN";
    const std::pair<Value, std::string> unreadable[] = {
        { Value("text"), "The data proxy's zone prices are unreadable at the top. Refresh the prices source later." },
        { not_a_number,
            "The data proxy's zone prices are unreadable at zones[0].avgPriceEur. Refresh the prices source later." },
    };
    for (const auto& [document, detail] : unreadable) {
        DayCapture wrong = capture_of({ { "AT", "Austria" } });
        ASSERT_TRUE(Capture::read(wrong, "prices", Capture { Capture::Prices { {}, document, nullptr } }));
        ASSERT_EQ(wrong.feedResults.size(), 1u);
        EXPECT_EQ(wrong.feedResults[0].outcome, FeedOutcome::Error);
        EXPECT_EQ(wrong.feedResults[0].detail, detail);
    }
}

}
}

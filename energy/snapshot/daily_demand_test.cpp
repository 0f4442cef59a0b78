// Observed daily load from hourly boards and the electricity feed's demand notes.
#include "energy/snapshot/daily_demand.h"

#include "energy/services/direct_addresses.h"
#include "energy/services/proxy_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using ampora::json::Value;
using quillon_lib::energy_snapshot::Country;
using quillon_lib::energy_snapshot::FeedOutcome;
using quillon_lib::energy_snapshot::FeedResult;
using quillon_lib::energy_snapshot::FeedStatus;
namespace dated = quillon_lib::energy_snapshot::dated;

constexpr const char* demand_day = "2026-03-04";

Value demand_zone(const char* code, const char* country, double load_mw)
{
    int64_t start = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 4 }.time_since_epoch())
                        .count();
    Value hours = Value::array();
    Value loads = Value::array();
    for (int hour = 0; hour < 24; ++hour) {
        hours.push_back(start + hour * 3'600'000LL);
        loads.push_back(load_mw);
    }
    return Value { { "code", code }, { "countries", Value::array({ country }) }, { "hours", hours },
        { "loadMw", loads } };
}

Value demand_board(Value zones)
{
    return Value { { "day", demand_day }, { "sample", false }, { "zones", std::move(zones) } };
}

TEST(ObservedLoad, SumsTheCompleteHoursOfEveryNationalZone)
{
    auto dk = demand_board(Value::array({ demand_zone("DK1", "DK", 1000), demand_zone("DK2", "DK", 500) }));
    dk["zones"][1]["loadMw"][5] = -1;
    dk["zones"][0]["loadMw"][6] = nullptr;
    dk["zones"][1]["loadMw"][7] = 0;
    auto load = dated::observed_load(dk, "DK", demand_day);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->complete_hours, 22);
    EXPECT_DOUBLE_EQ(load->gwh, (22 * 1500 - 500) / 1000.0);

    auto fr = dated::observed_load(demand_board(Value::array({ demand_zone("FR", "FR", 50000) })), "FR", demand_day);
    EXPECT_EQ(fr, (dated::ObservedLoad { 24, 1200 }));
}

TEST(ObservedLoad, RefusesBoardsItCannotReadForTheCountry)
{
    using Change = std::function<void(Value&)>;
    struct Case {
        const char* name;
        Change change;
        const char* country = "FR";
    };
    const Case cases[] = {
        { "shared zone", [](Value& b) { b["zones"][0]["countries"].push_back("MC"); } },
        { "23 hours", [](Value& b) { b["zones"][0]["hours"].erase(23); } },
        { "hour one millisecond off",
            [](Value& b) { b["zones"][0]["hours"][3] = b["zones"][0]["hours"][3].get<int64_t>() + 1; } },
        { "fractional hour stamp",
            [](Value& b) { b["zones"][0]["hours"][0] = b["zones"][0]["hours"][0].get<double>() + 0.5; } },
        { "zone listed twice", [](Value& b) { b["zones"].push_back(b["zones"][0]); } },
        { "zone missing", [](Value& b) { b["zones"][0]["code"] = "BE"; } },
        { "another day", [](Value& b) { b["day"] = "2026-03-03"; } },
        { "sample", [](Value& b) { b["sample"] = true; } },
        { "no complete hour",
            [](Value& b) {
                b["zones"][0]["loadMw"] = Value::array();
                b["zones"][0]["loadMw"].insert(b["zones"][0]["loadMw"].end(), 24, nullptr);
            } },
        { "shared German zone",
            [](Value& b) {
                b["zones"][0]["code"] = "DE-LU";
                b["zones"][0]["countries"][0] = "DE";
            },
            "DE" },
        { "no registered zone", [](Value&) {}, "US" },
    };
    for (const auto& c : cases) {
        auto fr = demand_board(Value::array({ demand_zone("FR", "FR", 50000) }));
        c.change(fr);
        EXPECT_FALSE(dated::observed_load(fr, c.country, demand_day)) << c.name;
    }
}

Country demand_country(const char* code, bool demand)
{
    Country country { .code = code, .name = code };
    if (demand)
        country.record("electricity", "demand", "Electricity demand", 100, "GWh");
    return country;
}

TEST(DailyDemand, CountsReportingCountriesWithCompleteDemand)
{
    std::vector<Country> countries { demand_country("FR", true), demand_country("DK", false),
        demand_country("DE", false), demand_country("US", false), demand_country("NL", true) };
    FeedResult electricity { .status = FeedStatus::Available, .detail = "30 countries." };
    dated::describe_daily_demand(countries, electricity);
    EXPECT_EQ(electricity.detail, "30 countries. Complete national daily demand: 2 of 3 reporting countries.");
    EXPECT_EQ(electricity.status, FeedStatus::Partial);

    FeedResult unavailable { .status = FeedStatus::Unavailable, .detail = "Down." };
    dated::describe_daily_demand(countries, unavailable);
    EXPECT_EQ(unavailable.detail, "Down.");

    FeedResult complete { .status = FeedStatus::Available };
    dated::describe_daily_demand({ countries[0] }, complete);
    EXPECT_EQ(complete.status, FeedStatus::Available);
    EXPECT_EQ(complete.detail, " Complete national daily demand: 1 of 1 reporting countries.");
}

TEST(DailyDemand, IncompleteDayNoteByOutcome)
{
    const std::string note = "The UTC day is not complete. Daily totals appear after the day ends.";
    struct Case {
        std::optional<FeedOutcome> outcome;
        FeedStatus status;
        std::string detail;
    };
    const Case cases[] = {
        { FeedOutcome::Reported, FeedStatus::Available, note + " 30 countries." },
        { FeedOutcome::NoData, FeedStatus::Partial, note + " 30 countries." },
        { FeedOutcome::NoData, FeedStatus::Unavailable, note },
        { FeedOutcome::Error, FeedStatus::Available, "30 countries.  " },
        { FeedOutcome::OtherDay, FeedStatus::Available, "30 countries.  " },
        { std::nullopt, FeedStatus::Available, "30 countries.  " },
    };
    for (const auto& c : cases) {
        FeedResult result { .outcome = c.outcome, .status = c.status, .detail = "30 countries.  " };
        dated::describe_incomplete_day(result);
        EXPECT_EQ(result.detail, c.detail) << (c.outcome ? int(*c.outcome) : -1);
    }
}

}

namespace {

using quillon_lib::energy_snapshot::EnergySource;
namespace board_inputs = quillon_lib::energy_snapshot::board;

struct Attached {
    std::vector<Country> countries;
    std::vector<FeedResult> feeds;
    std::vector<EnergySource> sources;
};

Attached attach_loads(std::optional<Value> direct, std::optional<Value> published, FeedResult electricity)
{
    Attached attached { { demand_country("FR", false), demand_country("DE", false), demand_country("NL", true) },
        { FeedResult { .key = "prices" }, std::move(electricity) }, {} };
    attached.countries[0].notes = { "ENTSO-E load coverage is incomplete for 2026-03-04.", "Kept." };
    board_inputs::BoardInputs inputs {
        .day = demand_day, .direct = std::move(direct), .published = std::move(published)
    };
    EXPECT_TRUE(dated::attach_observed_load(attached.countries, attached.feeds, attached.sources, inputs));
    return attached;
}

const std::string direct_load_url
    = quillon_lib::energy_snapshot::direct_addresses().entsoe_web + "/load-domain/r2/totalLoadR2/show";

TEST(AttachObservedLoad, TakesThePublishedBoardOnlyWithMoreCompleteHours)
{
    auto full = demand_board(Value::array({ demand_zone("FR", "FR", 50000), demand_zone("NL", "NL", 10000) }));
    auto short_direct = full;
    for (int hour = 0; hour < 4; ++hour)
        short_direct["zones"][0]["loadMw"][hour] = nullptr;

    auto tie = attach_loads(
        full, full, FeedResult { .outcome = FeedOutcome::NoData, .key = "electricity", .detail = "Old." });
    const auto& france = tie.countries[0];
    EXPECT_EQ(france.loadCoverage, 1.0);
    EXPECT_EQ(france.metrics.back().key, "demand");
    EXPECT_DOUBLE_EQ(france.metrics.back().value, 1200);
    EXPECT_EQ(france.notes,
        (std::vector<std::string> { "Kept.",
            "ENTSO-E load coverage for 2026-03-04: 24/24 complete UTC hours across every national bidding zone. "
            "Source: "
                + direct_load_url }));
    EXPECT_TRUE(tie.countries[1].metrics.empty());
    EXPECT_EQ(tie.countries[2].metrics.size(), 1u);
    const auto& feed = tie.feeds[1];
    EXPECT_EQ(feed.outcome, FeedOutcome::Reported);
    EXPECT_EQ(feed.status, FeedStatus::Partial);
    EXPECT_EQ(feed.reportedDate, demand_day);
    EXPECT_EQ(feed.sourceUrl, direct_load_url);
    EXPECT_EQ(feed.detail,
        "1 countries have complete daily demand from hourly readings. Each reading shows its coverage and source.");
    ASSERT_EQ(tie.sources.size(), 1u);
    EXPECT_EQ(tie.sources[0].url, direct_load_url);

    auto published
        = attach_loads(short_direct, full, FeedResult { .key = "electricity", .status = FeedStatus::Available });
    EXPECT_EQ(published.sources[0].url, quillon_lib::energy_snapshot::proxy_url("entsoe/board?date=2026-03-04"));
    EXPECT_EQ(published.feeds[1].sourceUrl, published.sources[0].url);
    EXPECT_EQ(published.feeds[1].status, FeedStatus::Available);

    auto partial = attach_loads(short_direct, std::nullopt,
        FeedResult { .outcome = FeedOutcome::Error,
            .key = "electricity",
            .status = FeedStatus::Available,
            .detail = "Table failed." });
    EXPECT_EQ(partial.countries[0].metrics.back().label, "Electricity demand · 20/24 UTC hours");
    EXPECT_FALSE(partial.countries[0].loadCoverage);
    EXPECT_EQ(partial.feeds[1].outcome, FeedOutcome::Error);
    EXPECT_EQ(partial.feeds[1].status, FeedStatus::Partial);
    EXPECT_EQ(partial.feeds[1].detail,
        "Table failed. 1 countries have demand readings for part of the UTC day. Each reading shows its coverage and "
        "source.");
}

TEST(AttachObservedLoad, WithoutReadingsNothingChanges)
{
    auto attached = attach_loads(std::nullopt, std::nullopt, FeedResult { .key = "electricity", .detail = "Old." });
    EXPECT_EQ(attached.feeds[1].detail, "Old.");
    EXPECT_TRUE(attached.sources.empty());
    EXPECT_EQ(attached.countries[0].notes.size(), 2u);
}

}

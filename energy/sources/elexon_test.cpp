// Tests of Elexon's FUELHH readings: the settlement-day grid across clock changes, the record checks,
// the latest publication rule, pumped storage and the publication window.
#include "energy/sources/elexon.h"

#include "energy/sources/national_addresses.h"
#include "platform/time/utc.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::json::Value;

constexpr std::array<const char*, 10> fuels { "BIOMASS", "CCGT", "COAL", "NPSHYD", "NUCLEAR", "OCGT", "OIL", "OTHER",
    "PS", "WIND" };

Request gb_request(year_month_day day)
{
    auto request = Request::elexon(day);
    EXPECT_TRUE(request) << request.error().message;
    return *request;
}

std::string text_at(UtcTime instant) { return ampora::utc::format_rfc3339(instant, 0); }

// One record of period `n`, published `published_after` after the period starts.
Value fuelhh(const Request& request, uint64_t n, std::string fuel, double mw, minutes published_after = minutes(40))
{
    UtcTime start = request.start + minutes(30) * static_cast<int64_t>(n - 1);
    return { { "dataset", "FUELHH" }, { "settlementDate", request.day }, { "settlementPeriod", n },
        { "startTime", text_at(start) }, { "fuelType", fuel }, { "publishTime", text_at(start + published_after) },
        { "generation", mw }, { "documentId", "x" } };
}

Value all_fuels(const Request& request, uint64_t n, double mw)
{
    Value data = Value::array();
    for (const char* fuel : fuels)
        data.push_back(fuelhh(request, n, fuel, mw));
    return data;
}

Value answer_of(Value data) { return { { "data", std::move(data) } }; }

std::vector<Reading> read_ok(const Request& request, const Value& answer)
{
    auto readings = gb_readings(request, answer, "2026-01-16T10:20:30.123Z");
    EXPECT_TRUE(readings) << readings.error().message;
    return readings ? *readings : std::vector<Reading> {};
}

TEST(Elexon, RequestAsksByPublicationTime)
{
    testing::NationalAt at("https://data.example.test");
    EXPECT_EQ(gb_request(year(2026) / 1 / 15).url,
        "https://data.example.test/bmrs/api/v1/datasets/FUELHH?publishDateTimeFrom=2026-01-15T00%3A00%3A00Z"
        "&publishDateTimeTo=2026-01-16T01%3A30%3A00Z");
    EXPECT_EQ(gb_request(year(2026) / 7 / 1).url,
        "https://data.example.test/bmrs/api/v1/datasets/FUELHH?publishDateTimeFrom=2026-06-30T23%3A00%3A00Z"
        "&publishDateTimeTo=2026-07-02T00%3A30%3A00Z");
}

TEST(Elexon, EmptyDataGivesTwelveEmptyReadingsOverTheDaysPeriods)
{
    for (auto [day, periods] : std::vector<std::pair<year_month_day, uint64_t>> {
             { year(2026) / 1 / 15, 48 }, { year(2026) / 3 / 29, 46 }, { year(2026) / 10 / 25, 50 } }) {
        auto readings = read_ok(gb_request(day), answer_of(Value::array()));
        ASSERT_EQ(readings.size(), 12u);
        EXPECT_EQ(readings[0].metric, "generation");
        EXPECT_EQ(readings[1].metric, "generationBeforePumping");
        EXPECT_EQ(readings[11].metric, "WIND");
        EXPECT_EQ(readings[11].label, "Metered wind");
        for (const Reading& reading : readings) {
            EXPECT_EQ(reading.expected, periods);
            EXPECT_EQ(reading.present, 0u);
            EXPECT_EQ(reading.value, std::nullopt);
            EXPECT_TRUE(reading.revisions.empty());
        }
    }
    Request spring = gb_request(year(2026) / 3 / 29);
    auto too_late = gb_readings(spring, answer_of(Value::array({ fuelhh(spring, 47, "CCGT", 1) })), "t");
    ASSERT_FALSE(too_late);
    EXPECT_EQ(too_late.error().message, "Elexon returned an invalid settlement period.");
}

TEST(Elexon, TotalsNeedEveryFuelAndNoUnknownFuel)
{
    Request request = gb_request(year(2026) / 1 / 15);
    Value data = all_fuels(request, 1, 100);
    data.push_back(fuelhh(request, 1, "INTFR", 900));
    for (const auto& row : all_fuels(request, 2, 100))
        data.push_back(row);
    data.push_back(fuelhh(request, 2, "SOLAR", 900));
    data.push_back(fuelhh(request, 3, "CCGT", 100));
    Value ps = fuelhh(request, 1, "PS", -400, minutes(50));
    data.push_back(ps);
    data.push_back(fuelhh(request, 4, "PREVIOUS", 1));
    data.back()["settlementDate"] = "2026-01-14";
    auto readings = read_ok(request, answer_of(data));
    ASSERT_EQ(readings.size(), 12u);
    // Period 1 only: nine fuels at 50 MWh and pumping at -200 MWh.
    EXPECT_EQ(readings[0].present, 1u);
    EXPECT_EQ(readings[0].value, 450.0 - 200);
    EXPECT_EQ(readings[1].value, 450.0);
    EXPECT_EQ(readings[1].present, 1u);
    const Reading& ccgt = readings[3];
    EXPECT_EQ(ccgt.metric, "CCGT");
    EXPECT_EQ(ccgt.present, 3u);
    EXPECT_EQ(ccgt.value, 150.0);
    const Reading& pumped = readings[10];
    EXPECT_EQ(pumped.metric, "PS");
    EXPECT_EQ(pumped.value, -200.0 + 50);
    EXPECT_EQ(pumped.revisions, std::vector<std::string> { "Published 2026-01-15T00:50:00Z to 2026-01-15T01:10:00Z" });
    EXPECT_EQ(
        readings[9].revisions, std::vector<std::string> { "Published 2026-01-15T00:40:00Z to 2026-01-15T01:10:00Z" });
}

TEST(Elexon, LatestPublicationWinsAndEqualOnesThatDisagreeAreDropped)
{
    Request request = gb_request(year(2026) / 1 / 15);
    Value later = fuelhh(request, 1, "WIND", 300, minutes(60));
    later["publishTime"] = "2026-01-15T01:00:00.000000001Z";
    Value earlier = fuelhh(request, 1, "WIND", 100, minutes(30));
    Value twin_a = fuelhh(request, 2, "WIND", 100);
    Value twin_b = fuelhh(request, 2, "WIND", 101);
    auto readings = read_ok(request, answer_of(Value::array({ later, earlier, twin_a, twin_b })));
    const Reading& wind = readings[11];
    EXPECT_EQ(wind.present, 1u);
    EXPECT_EQ(wind.value, 150.0);
    EXPECT_EQ(wind.revisions, std::vector<std::string> { "2026-01-15T01:00:00.000000001Z" });
}

TEST(Elexon, OffsetsAndThePublicationWindow)
{
    Request request = gb_request(year(2026) / 7 / 1);
    Value offset = fuelhh(request, 3, "NUCLEAR", 1000);
    offset["startTime"] = "2026-07-01T01:00:00+01:00";
    auto in_window = fuelhh(request, 50 - 2, "NUCLEAR", 1000);
    in_window["publishTime"] = text_at(request.end + minutes(89));
    auto readings = read_ok(request, answer_of(Value::array({ offset, in_window })));
    EXPECT_EQ(readings[6].present, 2u);
    auto late = in_window;
    late["publishTime"] = text_at(request.end + minutes(91));
    auto refused = gb_readings(request, answer_of(Value::array({ late })), "t");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Elexon returned a publication outside the requested window.");
}

TEST(Elexon, RecordFaults)
{
    Request request = gb_request(year(2026) / 1 / 15);
    auto with = [&](std::function<void(Value&)> change) {
        Value row = fuelhh(request, 5, "COAL", 10);
        change(row);
        return answer_of(Value::array({ row }));
    };
    struct Case {
        Value answer;
        std::string error;
    };
    std::vector<Case> cases = {
        { Value::array(), "Elexon omitted its FUELHH records." },
        { Value { { "data", Value::object() } }, "Elexon omitted its FUELHH records." },
        { answer_of(Value::array({ 1 })), "Elexon returned a different dataset." },
        { with([](Value& r) { r["dataset"] = "fuelhh"; }), "Elexon returned a different dataset." },
        { with([](Value& r) { r.erase("settlementDate"); }), "Elexon omitted its settlement date." },
        { with([](Value& r) { r["settlementPeriod"] = 5.0; }), "Elexon returned an invalid settlement period." },
        { with([](Value& r) { r["settlementPeriod"] = 0; }), "Elexon returned an invalid settlement period." },
        { with([](Value& r) { r["settlementPeriod"] = -5; }), "Elexon returned an invalid settlement period." },
        { with([](Value& r) { r["startTime"] = "02:00"; }), "Elexon returned an invalid UTC interval start." },
        { with([](Value& r) { r["startTime"] = "2026-01-15T02:30:00Z"; }),
            "Elexon's interval start disagrees with its settlement period." },
        { with([](Value& r) { r["fuelType"] = 3; }), "Elexon omitted its fuel category." },
        { with([](Value& r) { r.erase("publishTime"); }), "Elexon returned an invalid publication time." },
        { with([](Value& r) { r["publishTime"] = "2026-01-15T01:59:59Z"; }),
            "Elexon returned a publication outside the requested window." },
    };
    for (const Case& c : cases) {
        auto readings = gb_readings(request, c.answer, "t");
        ASSERT_FALSE(readings) << c.error;
        EXPECT_EQ(readings.error().message, c.error);
    }
    auto no_number = read_ok(request, with([](Value& r) { r["generation"] = "10"; }));
    EXPECT_EQ(no_number[4].present, 0u);
}

}
}

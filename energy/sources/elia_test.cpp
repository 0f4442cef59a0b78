// Tests of Elia's ODS201 reading: the encoded query, the page checks, the quarter-hour slots and a
// real request over loopback HTTP.
#include "energy/sources/elia.h"

#include "energy/sources/national_addresses.h"
#include "tests/fakes/loopback_http.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::json::Value;
using energy_snapshot::testing::FakePublicCurl;

constexpr year_month_day elia_day { year(2026), month(2), day(3) };

Value quarter(int slot, std::optional<double> mw, std::string fuel = "Fossil Gas")
{
    char time[40];
    std::snprintf(time, sizeof time, "2026-02-03T%02d:%02d:00+00:00", slot / 4, slot % 4 * 15);
    Value interval = { { "datetime", time }, { "resolutioncode", "PT15M" }, { "fueltypeentsoe", fuel },
        { "fueltypepublication", fuel == "Fossil Gas" ? "Natural Gas" : fuel }, { "region", "Belgium" } };
    if (mw)
        interval["generatedpower"] = *mw;
    return interval;
}

Value elia_page(std::vector<Value> results)
{
    Value page = { { "total_count", results.size() }, { "results", Value::array() } };
    for (auto& result : results)
        page["results"].push_back(std::move(result));
    return page;
}

TEST(Elia, UrlEncodesEveryByteOfTheFilter)
{
    testing::NationalAt at("https://opendata.example.test");
    EXPECT_EQ(*elia::url(elia_day),
        "https://opendata.example.test/api/explore/v2.1/catalog/datasets/ods201/records?where="
        "datetime%20%3E%3D%20date%272026%2D02%2D03T00%3A00%3A00Z%27%20AND%20datetime%20%3C%20date%272026%2D02%2D04T00"
        "%3A00%3A00Z%27%20AND%20fueltypeentsoe%3D%27Fossil%20Gas%27%20AND%20fueltypepublication%3D%27Natural%20Gas%27"
        "&order_by=datetime&limit=100");
}

TEST(Elia, QuarterHoursGiveTheDaysEnergy)
{
    std::vector<Value> full;
    for (int slot = 0; slot < 96; ++slot)
        full.push_back(quarter(slot, 400));
    full.push_back(quarter(5, 400));
    full.push_back(quarter(7, 999, "Nuclear"));
    ampora::ManualClock clock;
    clock.set(sys_days(year(2026) / 2 / 4) + hours(8) + milliseconds(120));
    FakePublicCurl answers(elia_page(full).dump() + "\n200");
    auto readings = elia::load(elia_day, clock);
    ASSERT_TRUE(readings) << readings.error().message;
    ASSERT_EQ(readings->size(), 1u);
    const Reading& gas = readings->front();
    EXPECT_EQ(gas.value, 9600.0);
    EXPECT_EQ(gas.present, 96u);
    EXPECT_EQ(gas.expected, 96u);
    EXPECT_EQ(gas.metric, "fossilGas");
    EXPECT_EQ(gas.place, "BE");
    EXPECT_EQ(gas.day, "2026-02-03");
    EXPECT_EQ(gas.retrievedAt, "2026-02-04T08:00:00.120+00:00");
    EXPECT_EQ(gas.termsUrl, std::string(elia_licence_page));
}

TEST(Elia, PageFaultsAndEmptyDays)
{
    struct Case {
        Value answer;
        std::optional<std::string> error;
    };
    Value hundred = elia_page(std::vector<Value>(100, quarter(1, 1)));
    hundred["total_count"] = 101;
    Value bad_other_fuel = elia_page({ quarter(1, 1, "Nuclear") });
    bad_other_fuel["results"][0]["datetime"] = "yesterday";
    Value hourly = elia_page({ quarter(1, 1) });
    hourly["results"][0]["resolutioncode"] = "PT60M";
    Value off_grid = elia_page({ quarter(1, 1) });
    off_grid["results"][0]["datetime"] = "2026-02-03T00:07:00Z";
    Value text_power = elia_page({ quarter(1, 1) });
    text_power["results"][0]["generatedpower"] = "412.5";
    std::vector<Case> cases = {
        { Value::array({ 1, 2 }), "Elia returned an unrecognised ODS201 response." },
        { Value { { "results", Value::array() } }, "Elia returned an unrecognised ODS201 response." },
        { text_power, "Elia returned an unrecognised ODS201 response." },
        { hundred, "Elia returned an incomplete result page." },
        { bad_other_fuel, "Elia returned an invalid interval timestamp." },
        { hourly, "Elia returned an unexpected interval length or start." },
        { off_grid, "Elia returned an unexpected interval length or start." },
        { elia_page({ quarter(3, 412.5), quarter(3, 413.0) }),
            "Elia returned conflicting readings for the same interval." },
        { elia_page({ quarter(3, 412.5), quarter(3, std::nullopt) }),
            "Elia returned conflicting readings for the same interval." },
        { elia_page({ quarter(3, 1, "Nuclear") }), std::nullopt },
        { Value::array({ Value::array(), 0 }), std::nullopt },
    };
    for (const Case& c : cases) {
        FakePublicCurl answers(c.answer.dump() + "\n200");
        auto readings = elia::load(elia_day);
        if (c.error) {
            ASSERT_FALSE(readings) << *c.error;
            EXPECT_EQ(readings.error().message, *c.error);
        } else {
            ASSERT_TRUE(readings) << readings.error().message;
            EXPECT_TRUE(readings->empty());
        }
    }
    FakePublicCurl twice(
        elia_page({ quarter(3, 412.5), quarter(3, 412.5), quarter(4, std::nullopt) }).dump() + "\n200");
    auto readings = elia::load(elia_day);
    ASSERT_TRUE(readings) << readings.error().message;
    EXPECT_EQ(readings->front().present, 1u);
    EXPECT_EQ(readings->front().value, 412.5 * 0.25);
}

TEST(Elia, WorkerReadsTheServiceOverLoopback)
{
    ampora::fakes::LoopbackHttp http;
    testing::NationalAt at(http.url(""));
    std::string address = *elia::url(elia_day);
    http.answer(address.substr(http.url("").size()), { .body = elia_page({ quarter(0, 100) }).dump() });
    auto responses = elia::worker("2026-02-03");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].key, "elia");
    EXPECT_EQ(responses[0].name, "Elia · ODS201");
    EXPECT_EQ(responses[0].url, address);
    ASSERT_TRUE(responses[0].result) << responses[0].result.error().message;
    EXPECT_EQ(responses[0].result->front().value, 25.0);
}

}
}

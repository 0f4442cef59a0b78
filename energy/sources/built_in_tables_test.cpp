// Tests of the built-in reservoir, climate-normal and fuel-price readings on the tables' quoted rows,
// the NVE live week and the shared CSV rule.
#include "energy/sources/built_in_tables.h"
#include "energy/sources/climate_normals.h"
#include "energy/sources/fuel_prices.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/reservoir.h"
#include "tests/fakes/loopback_http.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::json::Value;

TEST(BuiltInTables, FormAndQuotedRows)
{
    auto nve_lines = csv::lines(nve_reservoir_table());
    ASSERT_EQ(nve_lines.size(), 1654u);
    EXPECT_EQ(nve_lines[0], "week_end,fill_fraction,stored_twh,capacity_twh");
    EXPECT_EQ(nve_lines[1], "1995-01-08,0.60827374,53.185986,87.43758");
    EXPECT_EQ(nve_lines.back(), "2026-09-06,0.6360544,55.615055,87.43758");
    auto pecd_lines = csv::lines(pecd_normals_table());
    ASSERT_EQ(pecd_lines.size(), 661u);
    // No public copy of the climate normals is at hand: every mean is empty, on no hours.
    for (size_t at = 1; at < pecd_lines.size(); ++at)
        EXPECT_TRUE(pecd_lines[at].ends_with(",,0,,0,,0")) << pecd_lines[at];
    EXPECT_EQ(pecd_lines[1], "1,AL00,22320,,0,,0,,0");
    EXPECT_EQ(pecd_lines.back(), "12,UKNI,22320,,0,,0,,0");
    // DESNZ 3.2.1 from its public extract: the 48 quarters 2014 Q1 to 2025 Q4, the others empty.
    auto desnz_lines = csv::lines(desnz_fuel_table());
    ASSERT_EQ(desnz_lines.size(), 147u);
    EXPECT_EQ(desnz_lines[13], "1993-03-31,,");
    EXPECT_EQ(desnz_lines[97], "2014-03-31,2.2562,4.281");
    EXPECT_EQ(desnz_lines[144], "2025-12-31,3.0853,5.079");
    EXPECT_EQ(desnz_lines.back(), "2026-06-30,,");
    size_t filled = std::ranges::count_if(desnz_lines, [](std::string_view line) { return !line.ends_with(",,"); });
    EXPECT_EQ(filled, 48u + 1u); // and the header
}

TEST(BuiltInTables, CsvRule)
{
    EXPECT_EQ(csv::lines("a,b\r\nc\n"), (std::vector<std::string_view> { "a,b", "c" }));
    EXPECT_EQ(csv::fields("a,,b"), (std::vector<std::string_view> { "a", "", "b" }));
    EXPECT_EQ(csv::count("+22320"), 22320u);
    EXPECT_EQ(csv::count("-1"), std::nullopt);
    EXPECT_EQ(csv::number("2.31"), 2.31);
    EXPECT_EQ(csv::number("2.31x"), std::nullopt);
    EXPECT_EQ(csv::number(""), std::nullopt);
}

// The built-in edition is the public copy of NVE's weekly series, 1995-01-08 to 2026-09-06: every week of it
// has its figures, and a later week before the live service's range is said to be outside it.
TEST(Reservoir, BuiltInWeeks)
{
    testing::NationalAt at("https://nve.example.test");
    struct Week {
        year_month_day requested;
        std::string_view week_end, basis;
        double percent;
        std::string_view stored;
    };
    for (const Week& week : { Week { year(1995) / 1 / 9, "1995-01-08", "ISO 1995-W01 · 1995-01-02 through 1995-01-08",
                                  60.827374, "53.185986" },
             Week { year(2010) / 4 / 28, "2010-04-25", "ISO 2010-W16 · 2010-04-19 through 2010-04-25", 22.542867,
                 "19.710938" },
             Week { year(2026) / 9 / 6, "2026-09-06", "ISO 2026-W36 · 2026-08-31 through 2026-09-06", 63.60544,
                 "55.615055" } }) {
        auto readings = nve::load(week.requested);
        ASSERT_TRUE(readings) << readings.error().message;
        ASSERT_EQ(readings->size(), 1u);
        const Reading& fill = readings->front();
        ASSERT_TRUE(fill.value) << week.week_end;
        EXPECT_NEAR(*fill.value, week.percent, 1e-9);
        EXPECT_EQ(fill.present, 1u);
        EXPECT_EQ(fill.day, week.week_end);
        EXPECT_EQ(fill.basis, std::string(week.basis) + " · Sunday week-end observation, Norway local time");
        EXPECT_EQ(fill.url, "https://nve.example.test/magasinstatistikk/api/Magasinstatistikk/HentOffentligData");
        EXPECT_EQ(fill.revisions,
            std::vector<std::string> {
                "NVE national weekly series 1995-01-08 to 2026-09-06, public copy retrieved 9 to 16 September 2026" });
        // When the copy's figures were taken from the service, as far as the copy tells: not before NVE published
        // its last week, on the Wednesday after 2026-09-06.
        EXPECT_EQ(fill.retrievedAt, "2026-09-09T00:00:00Z");
        EXPECT_NE(fill.note.find("Stored energy is " + std::string(week.stored) + " TWh."), std::string::npos)
            << fill.note;
    }

    auto after = nve::load(year(2026) / 12 / 2);
    ASSERT_TRUE(after) << after.error().message;
    ASSERT_EQ(after->size(), 1u);
    EXPECT_FALSE(after->front().value);
    EXPECT_EQ(after->front().present, 0u);
    EXPECT_EQ(after->front().day, "2026-11-29");
    EXPECT_EQ(after->front().note,
        "Requested snapshot day 2026-12-02. NVE reports stored reservoir energy as a share of full-reservoir energy "
        "capacity for Norway. NVE normally publishes the following Wednesday. The week ending 2026-11-29 is not in the "
        "built-in edition, whose last week ends 2026-09-06.");
    auto responses = nve::worker("2026-09-16");
    ASSERT_EQ(responses.size(), 1u);
    Filed filed;
    add_source(nve_key, nve_name, "2026-09-16", responses[0].url, std::move(responses[0].result), filed);
    ASSERT_EQ(filed.feedResults.size(), 1u);
    EXPECT_EQ(filed.feedResults[0].outcome, FeedOutcome::NoData);
    EXPECT_NE(filed.feedResults[0].detail.find("The week ending 2026-09-13 is not in the built-in edition"),
        std::string::npos)
        << filed.feedResults[0].detail;
    EXPECT_TRUE(filed.supplementalReadings.empty());

    auto before = nve::load(year(1995) / 1 / 7);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->empty());
    EXPECT_EQ(*nve::url(year(2026) / 12 / 6),
        "https://nve.example.test/magasinstatistikk/api/Magasinstatistikk/HentOffentligDataSisteUke");
}

Value national(std::string day, int year_number, unsigned week, Value fill = 0.5)
{
    return { { "dato_Id", day }, { "omrType", "NO" }, { "omrnr", 0u }, { "iso_aar", year_number }, { "iso_uke", week },
        { "fyllingsgrad", fill }, { "kapasitet_TWh", 87.5 }, { "fylling_TWh", 60.0 },
        { "endring_fyllingsgrad", 0.01 } };
}

TEST(Reservoir, LiveWeek)
{
    ampora::ManualClock clock;
    clock.set(sys_days(year(2026) / 12 / 10) + hours(7));
    const auto sunday = year(2026) / 12 / 6;
    auto read = [&](const Value& answer) { return nve::live_readings(sunday, answer, "https://u", clock); };
    Value region = national("2026-12-06", 2026, 49, 0.9);
    region["omrType"] = "EL";
    region["omrnr"] = 1;
    Value float_number = national("2026-12-06", 2026, 49, 0.9);
    float_number["omrnr"] = 0.0;
    auto live = read(Value::array({ region, float_number, national("2026-12-06", 2026, 49) }));
    ASSERT_TRUE(live) << live.error().message;
    ASSERT_EQ(live->size(), 1u);
    EXPECT_EQ(live->front().value, 50.0);
    EXPECT_EQ(live->front().retrievedAt, "2026-12-10T07:00:00.000Z");
    EXPECT_EQ(live->front().revisions, std::vector<std::string> { "NVE latest published week" });
    EXPECT_TRUE(
        live->front().note.ends_with("Stored energy is 60 TWh. Full-reservoir capacity in this edition is 87.5 TWh."));
    auto older = read(Value::array({ national("2026-11-29", 2026, 48) }));
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->empty());
    auto null_fill = read(Value::array({ national("2026-12-06", 2026, 49, nullptr) }));
    ASSERT_TRUE(null_fill);
    ASSERT_EQ(null_fill->size(), 1u);
    EXPECT_EQ(null_fill->front().present, 0u);
    EXPECT_EQ(null_fill->front().value, std::nullopt);
    EXPECT_TRUE(read(Value::array())->empty());
    struct Case {
        Value answer;
        std::string error;
    };
    Value no_week = national("2026-12-06", 2026, 49);
    no_week.erase("iso_uke");
    for (const Case& c : std::vector<Case> {
             { Value::object(), "NVE returned an invalid national reservoir record." },
             { Value::array({ no_week }), "NVE returned an invalid national reservoir record." },
             { Value::array({ national("2026-12-06", 2026, 49, 1.5) }),
                 "NVE returned an invalid national reservoir record." },
             { Value::array({ national("2026-12-06", 2026, 49), national("2026-12-06", 2026, 49) }),
                 "NVE returned duplicate national reservoir records." },
             { Value::array({ national("2026-12-05", 2026, 49) }),
                 "NVE's national observation date does not match its ISO reporting week." },
             { Value::array({ national("2026-12-06", 2026, 48) }),
                 "NVE's national observation date does not match its ISO reporting week." },
         }) {
        auto readings = read(c.answer);
        ASSERT_FALSE(readings) << c.error;
        EXPECT_EQ(readings.error().message, c.error);
    }
}

TEST(Reservoir, WorkerAsksTheLatestWeekOverLoopback)
{
    ampora::fakes::LoopbackHttp http;
    testing::NationalAt at(http.url(""));
    http.answer("/magasinstatistikk/api/Magasinstatistikk/HentOffentligDataSisteUke",
        { .body = Value::array({ national("2026-11-29", 2026, 48) }).dump() });
    auto responses = nve::worker("2026-12-06");
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].key, "nveReservoir");
    EXPECT_EQ(responses[0].name, "NVE · Norwegian hydro reservoirs");
    ASSERT_TRUE(responses[0].result) << responses[0].result.error().message;
    EXPECT_TRUE(responses[0].result->empty());
}

TEST(ClimateNormals, MonthsFromTheirEndIn2020)
{
    EXPECT_TRUE(pecd::load(year(2020) / 6 / 29)->empty());
    EXPECT_TRUE(pecd::load(year(2019) / 12 / 31)->empty());
    auto june = pecd::load(year(2020) / 6 / 30);
    ASSERT_TRUE(june);
    ASSERT_EQ(june->size(), 165u);
    EXPECT_EQ(june->front().day, "2020-06-30");
    EXPECT_EQ(june->front().expected, 21600u);
    auto february = pecd::load(year(2023) / 2 / 10);
    ASSERT_TRUE(february);
    ASSERT_EQ(february->size(), 165u);
    EXPECT_EQ(february->front().expected, 20352u);
    EXPECT_EQ(february->front().day, "2020-02-29");
    // The table holds no figure: each reading is there, without a value and on no hours.
    auto january = pecd::load(year(2026) / 1 / 15);
    ASSERT_TRUE(january);
    const Reading& temperature = (*january)[0];
    EXPECT_EQ(temperature.place, "AL00");
    EXPECT_EQ(temperature.metric, "temperature2m");
    EXPECT_EQ(temperature.unit, "°C");
    EXPECT_EQ(temperature.value, std::nullopt);
    EXPECT_EQ(temperature.present, 0u);
    EXPECT_EQ(temperature.expected, 22320u);
    EXPECT_EQ(temperature.basis, "January climate normal · 1991–2020 · PECD onshore zone AL00");
    EXPECT_EQ((*january)[2].metric, "windSpeed10m");
    EXPECT_EQ((*january)[3].place, "AT00");
    auto december = pecd::load(year(2026) / 12 / 31);
    ASSERT_TRUE(december);
    EXPECT_EQ(december->back().place, "UKNI");
    EXPECT_EQ(december->back().value, std::nullopt);
}

TEST(FuelPrices, QuarterOfTheDay)
{
    struct Case {
        int y;
        unsigned m, d;
        std::string_view basis;
        std::optional<double> gas, oil;
    };
    // The first and last quarters of the public extract, in £/MWh of fuel; a quarter it does not hold reads
    // as missing, and so do the quarters after it.
    for (const Case& c : {
             Case { 2014, 4, 1, "2014 Q1 · 2014-01-01 through 2014-03-31 · quarterly average", 22.562, 42.81 },
             Case { 2026, 1, 5, "2025 Q4 · 2025-10-01 through 2025-12-31 · quarterly average", 30.853, 50.79 },
             Case { 2013, 12, 31, "2013 Q4 · 2013-10-01 through 2013-12-31 · quarterly average", {}, {} },
             Case { 2026, 7, 14, "2026 Q2 · 2026-04-01 through 2026-06-30 · quarterly average", {}, {} },
         }) {
        auto readings = desnz::load(year(c.y) / c.m / c.d);
        ASSERT_TRUE(readings) << c.basis;
        ASSERT_EQ(readings->size(), 2u) << c.basis;
        const Reading& gas = (*readings)[0];
        const Reading& oil = (*readings)[1];
        EXPECT_EQ(gas.basis, c.basis);
        EXPECT_EQ(gas.metric, "gasFuelPrice");
        EXPECT_EQ(oil.metric, "oilFuelPrice");
        EXPECT_EQ(gas.unit, "£/MWh of fuel");
        EXPECT_EQ(gas.present, c.gas ? 1u : 0u) << c.basis;
        if (c.gas) {
            EXPECT_DOUBLE_EQ(*gas.value, *c.gas);
            EXPECT_DOUBLE_EQ(*oil.value, *c.oil);
        } else {
            EXPECT_EQ(gas.value, std::nullopt);
            EXPECT_EQ(oil.value, std::nullopt);
        }
        EXPECT_EQ(gas.revisions, (std::vector<std::string> { std::string(desnz::edition) }));
    }
    EXPECT_TRUE(desnz::load(year(1990) / 3 / 30)->empty());
}

}
}

// Tests of Energinet's electricity and gas readings: the Copenhagen window, the answer checks, the
// revision rule, the gas day's start and a real request over loopback HTTP.
#include "energy/sources/energinet.h"

#include "energy/sources/national_addresses.h"
#include "tests/fakes/loopback_http.h"
#include "tests/support/fake_curl_in_place.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

using namespace std::chrono;
using ampora::json::Value;

constexpr year_month_day january_15 { year(2025), month(1), day(15) };

using testing::NationalAt;

Value dk_record(std::string area, std::string time, std::string version, double fill = 1)
{
    Value record = { { "PriceArea", area }, { "TimeUTC", time }, { "Version", version } };
    for (const char* column : { "OffshoreWindPower", "OnshoreWindPower", "HydroPower", "SolarPower", "Biomass",
             "Biogas", "Waste", "FossilGas", "FossilOil", "FossilHardCoal", "GrossCon", "SolarPowerSelfCon" })
        record[column] = fill;
    record["ExchangeGreatBelt"] = 5;
    return record;
}

// Both areas complete for the day, each column 1 MWh an hour.
std::vector<Value> full_day()
{
    std::vector<Value> records;
    for (int hour = 0; hour < 24; ++hour) {
        char time[40];
        std::snprintf(time, sizeof time, "2025-01-15T%02d:00:00", hour);
        records.push_back(dk_record("DK1", time, "Final"));
        records.push_back(dk_record("DK2", time, "Final"));
    }
    return records;
}

Value page(std::vector<Value> records, std::optional<uint64_t> total = std::nullopt)
{
    Value answer = { { "total", total.value_or(records.size()) }, { "filters", "{}" },
        { "dataset", "GenerationProdTypeExchange" }, { "records", Value::array() } };
    for (auto& record : records)
        answer["records"].push_back(std::move(record));
    return answer;
}

const Reading& find(const std::vector<Reading>& readings, std::string_view place, std::string_view metric)
{
    for (const Reading& reading : readings)
        if (reading.place == place && reading.metric == metric)
            return reading;
    throw std::runtime_error("no reading " + std::string(place) + " " + std::string(metric));
}

TEST(Energinet, RequestAsksForTheUtcDayInCopenhagenHours)
{
    NationalAt at("https://api.example.test");
    struct Case {
        year_month_day day;
        std::string from;
        std::string to;
    };
    for (const Case& c : std::vector<Case> {
             { january_15, "2025-01-15T01%3A00", "2025-01-16T01%3A00" },
             { year(2025) / 10 / 26, "2025-10-26T01%3A00", "2025-10-27T01%3A00" },
             { year(2025) / 10 / 25, "2025-10-25T02%3A00", "2025-10-26T03%3A00" },
             { year(2025) / 3 / 30, "2025-03-30T01%3A00", "2025-03-31T02%3A00" },
         }) {
        auto request = Request::energinet(c.day);
        ASSERT_TRUE(request) << request.error().message;
        EXPECT_EQ(request->url,
            "https://api.example.test/dataset/GenerationProdTypeExchange?start=" + c.from + "&end=" + c.to
                + "&limit=300");
        EXPECT_EQ(request->end - request->start, hours(24));
    }
}

TEST(Energinet, FullDayGivesThirtyNineCompleteReadings)
{
    auto request = Request::energinet(january_15);
    ASSERT_TRUE(request);
    auto answer = page(full_day());
    answer["records"].push_back(dk_record("DE", "2025-01-15T03:00:00", "Final", 999));
    answer["records"].push_back(dk_record("DK", "2025-01-15T03:00:00", "Final", 999));
    answer["records"].push_back(dk_record("DK1", "2025-01-14T23:00:00", "Final", 999));
    answer["total"] = answer["records"].size();
    auto readings = dk_readings(*request, answer, "2025-01-16T08:00:00.000Z");
    ASSERT_TRUE(readings) << readings.error().message;
    ASSERT_EQ(readings->size(), 39u);
    EXPECT_EQ((*readings)[0].place, "DK1");
    EXPECT_EQ((*readings)[0].metric, "demand");
    EXPECT_EQ((*readings)[3].metric, "OffshoreWindPower");
    EXPECT_EQ((*readings)[12].metric, "FossilHardCoal");
    EXPECT_EQ((*readings)[12].label, "Hard coal");
    EXPECT_EQ((*readings)[26].place, "DK");
    const Reading& generation = find(*readings, "DK", "generation");
    EXPECT_EQ(generation.value, 480.0);
    EXPECT_EQ(generation.present, 24u);
    EXPECT_EQ(generation.expected, 24u);
    EXPECT_EQ(generation.revisions, std::vector<std::string> { "Final" });
    EXPECT_EQ(generation.retrievedAt, "2025-01-16T08:00:00.000Z");
    EXPECT_EQ(generation.termsUrl, "https://" + energinet_site() + "/terms-and-conditions");
    EXPECT_EQ(find(*readings, "DK1", "SolarPowerSelfCon").label, "Estimated solar self-consumption");
}

TEST(Energinet, RevisionsAndMissingCells)
{
    auto request = Request::energinet(january_15);
    ASSERT_TRUE(request);
    for (bool final_first : { false, true }) {
        auto records = full_day();
        records.erase(records.begin() + 6);
        Value initial = dk_record("DK1", "2025-01-15T03:00:00", "Initial", 7);
        Value final_row = dk_record("DK1", "2025-01-15T03:00:00", "Final", 2);
        records.push_back(final_first ? final_row : initial);
        records.push_back(final_first ? initial : final_row);
        // DK2 at 07:00 lacks its consumption; DK1 at 07:00 burns a negative amount of gas.
        records[14]["GrossCon"] = nullptr;
        ASSERT_EQ(records[14]["PriceArea"], "DK2");
        records[13]["FossilGas"] = -3;
        auto readings = dk_readings(*request, page(records), "t");
        ASSERT_TRUE(readings) << readings.error().message;
        const Reading& dk1_demand = find(*readings, "DK1", "demand");
        EXPECT_EQ(dk1_demand.value, 25.0);
        EXPECT_EQ(dk1_demand.present, 24u);
        EXPECT_EQ(find(*readings, "DK2", "demand").present, 23u);
        EXPECT_EQ(find(*readings, "DK", "demand").present, 23u);
        EXPECT_EQ(find(*readings, "DK", "demand").value, 46.0 + 1);
        EXPECT_EQ(find(*readings, "DK2", "generation").present, 24u);
        EXPECT_EQ(find(*readings, "DK1", "generation").value, 240.0 + 10 - 4);
        EXPECT_EQ(find(*readings, "DK1", "FossilGas").value, 21.0);
    }
}

TEST(Energinet, AnswerFaults)
{
    auto request = Request::energinet(january_15);
    ASSERT_TRUE(request);
    auto with = [](std::function<void(Value&)> change) {
        Value answer = page(full_day());
        change(answer);
        return answer;
    };
    std::vector<Value> three_hundred(300, dk_record("DK1", "2025-01-15T00:00:00", "Final"));
    struct Case {
        Value answer;
        std::string error;
    };
    std::vector<Case> cases = {
        { Value::array(), "Energinet returned a different dataset." },
        { with([](Value& a) { a["dataset"] = "Other"; }), "Energinet returned a different dataset." },
        { with([](Value& a) { a.erase("records"); }), "Energinet omitted its records." },
        { with([](Value& a) { a["total"] = 48.0; }), "Energinet returned an incomplete response page." },
        { with([](Value& a) { a["total"] = -48; }), "Energinet returned an incomplete response page." },
        { page(three_hundred, 301), "Energinet returned an incomplete response page." },
        { with([](Value& a) { a["records"][3]["TimeUTC"] = "2025-01-15 01:00"; }),
            "Energinet returned an invalid UTC interval start." },
        { with([](Value& a) { a["records"][3]["TimeUTC"] = "2025-01-15T05:30:00"; }),
            "Energinet returned a non-hourly interval." },
        { with([](Value& a) { a["records"][3]["Version"] = "Draft"; }),
            "Energinet returned an unknown data revision." },
        { with([](Value& a) { a["records"][3].erase("Version"); }), "Energinet returned an unknown data revision." },
    };
    for (const Case& c : cases) {
        auto readings = dk_readings(*request, c.answer, "t");
        ASSERT_FALSE(readings) << c.error;
        EXPECT_EQ(readings.error().message, c.error);
    }
}

Value gas_answer(std::vector<Value> rows)
{
    Value answer = { { "total", rows.size() }, { "limit", 2 }, { "dataset", "GasDailyBalancingPrice" },
        { "records", Value::array() } };
    for (auto& row : rows)
        answer["records"].push_back(std::move(row));
    return answer;
}

TEST(EnerginetGas, PricesInDkkPerMwh)
{
    NationalAt at("https://api.example.test");
    ampora::ManualClock clock;
    clock.set(sys_days(year(2025) / 1 / 16) + hours(9));
    auto readings = dk_gas::readings(january_15,
        gas_answer({ { { "GasDay", "2025-01-15T00:00:00" }, { "NeutralGasPriceDKK_kWh", 0.25 },
            { "PurchasePriceDKK_kWh", nullptr }, { "Extra", "x" } } }),
        clock);
    ASSERT_TRUE(readings) << readings.error().message;
    ASSERT_EQ(readings->size(), 3u);
    EXPECT_EQ((*readings)[0].metric, "neutralGasPrice");
    EXPECT_EQ((*readings)[0].value, 250.0);
    EXPECT_EQ((*readings)[0].present, 1u);
    EXPECT_EQ((*readings)[1].value, std::nullopt);
    EXPECT_EQ((*readings)[1].present, 0u);
    EXPECT_EQ((*readings)[2].metric, "balancingGasSale");
    EXPECT_EQ((*readings)[2].present, 0u);
    EXPECT_EQ((*readings)[0].retrievedAt, "2025-01-16T09:00:00.000Z");
    EXPECT_EQ((*readings)[0].url,
        "https://api.example.test/dataset/GasDailyBalancingPrice?start=2025-01-15&end=2025-01-16"
        "&columns=GasDay,NeutralGasPriceDKK_kWh,PurchasePriceDKK_kWh,SalesPriceDKK_kWh&limit=2");
}

TEST(EnerginetGas, AnswerFaults)
{
    ampora::ManualClock clock;
    Value row = { { "GasDay", "2025-01-15" }, { "NeutralGasPriceDKK_kWh", 0.25 } };
    struct Case {
        Value answer;
        std::string error;
    };
    Value two = gas_answer({ row, row });
    Value text_price = gas_answer({ { { "GasDay", "2025-01-15" }, { "NeutralGasPriceDKK_kWh", "0.25" } } });
    Value wrong_dataset = gas_answer({ row });
    wrong_dataset["dataset"] = "GasDaily";
    Value total_off = gas_answer({ row });
    total_off["total"] = 0u;
    std::vector<Case> cases = {
        { Value::object(), "Energinet returned invalid balancing prices." },
        { text_price, "Energinet returned invalid balancing prices." },
        { two, "Energinet returned inconsistent gas-day coverage." },
        { wrong_dataset, "Energinet returned inconsistent gas-day coverage." },
        { total_off, "Energinet returned inconsistent gas-day coverage." },
        { gas_answer({ { { "GasDay", "2025-01-14T00:00:00" } } }),
            "Energinet returned prices for a different gas day." },
    };
    for (const Case& c : cases) {
        auto readings = dk_gas::readings(january_15, c.answer, clock);
        ASSERT_FALSE(readings) << c.error;
        EXPECT_EQ(readings.error().message, c.error);
    }
    auto none = dk_gas::readings(january_15, gas_answer({}), clock);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(EnerginetGas, GasDayBeginsAtSixInCopenhagen)
{
    energy_snapshot::testing::FakePublicCurl curl(gas_answer({}).dump() + "\n200");
    ampora::ManualClock clock;
    // 05:59 in Copenhagen (UTC+1 in January) on the gas day itself: nothing is asked.
    clock.set(sys_days(year(2025) / 1 / 15) + hours(4) + minutes(59));
    auto early = dk_gas::worker("2025-01-15", clock);
    EXPECT_FALSE(curl.ran());
    ASSERT_EQ(early.size(), 1u);
    ASSERT_TRUE(early[0].result);
    EXPECT_TRUE(early[0].result->empty());
    EXPECT_EQ(early[0].key, "energinetGas");
    EXPECT_TRUE(early[0].url.has_value());
    clock.set(sys_days(year(2025) / 1 / 15) + hours(5));
    auto asked = dk_gas::worker("2025-01-15", clock);
    EXPECT_TRUE(curl.ran());
    ASSERT_TRUE(asked[0].result) << asked[0].result.error().message;
}

TEST(Energinet, WorkerReadsTheServiceOverLoopback)
{
    ampora::fakes::LoopbackHttp http;
    NationalAt at(http.url(""));
    auto request = Request::energinet(january_15);
    ASSERT_TRUE(request);
    http.answer(request->url.substr(http.url("").size()), { .body = page(full_day()).dump() });
    auto responses = energinet_worker("2025-01-15");
    ASSERT_EQ(responses.size(), 1u);
    ASSERT_TRUE(responses[0].result) << responses[0].result.error().message;
    EXPECT_EQ(responses[0].result->size(), 39u);
    EXPECT_EQ(responses[0].url, request->url);
    EXPECT_EQ(responses[0].name, "Energinet · Generation and exchange");
    auto bad_day = energinet_worker("2025-02-30");
    ASSERT_FALSE(bad_day[0].result);
    EXPECT_FALSE(bad_day[0].url);
}

}
}

// The day mode's feeds and warnings from answers handed in directly.
#include "companion/day_capture.h"

#include "companion/board_registry.h"
#include "companion/market_board.h"
#include "companion/zone_codes.h"
#include "energy/snapshot/board_coverage.h"
#include "energy/sources/generation_board.h"

#include <gtest/gtest.h>

#include <optional>

namespace ampora::companion {
namespace {

// Checks `capture_day` by handing it a `get` callback that builds ENTSO-E answers in place, then
// reading the JSON it returns. `flat_answer` turns each query into an XML document over the very
// period asked, so the values and hours in the capture show which period and direction were
// requested. The callbacks write captured counters and vectors without a lock, so the tests count
// on `capture_day` making its calls one at a time and before it returns. The shared day is the
// Sunday on which Brussels clocks go back: its market day runs 25 hours, from 2026-10-24T22:00Z to
// 2026-10-25T23:00Z, while its UTC day has 24.
const std::chrono::sys_days capture_test_day = std::chrono::sys_days(std::chrono::year(2026) / 10 / 25);

// Scans the name and value pairs in order and returns the first match. The callbacks use it to
// tell one kind of request from another.
std::string query_value(const QueryParameters& query, std::string_view key)
{
    for (const auto& [name, value] : query) {
        if (name == key) {
            return value;
        }
    }
    // A parameter the query does not carry compares unequal to any real code, so the callbacks can
    // test `out_Domain` or `in_Domain` on every request without checking first that it is there.
    return "";
}

// An A03 answer over the asked period: `value` throughout, or only in its first hour and `later` after it.
std::string flat_answer(const QueryParameters& query, double value, std::optional<double> later = std::nullopt)
{
    // Turns the query's compact time into the form the XML carries: "202610250000" becomes
    // "2026-10-25T00:00Z". The text must have all its digits, because `substr` throws when asked
    // to start past the end.
    const auto stamp = [](const std::string& text) {
        return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2) + "T" + text.substr(8, 2) + ":"
            + text.substr(10, 2) + "Z";
    };
    const bool price = query_value(query, "documentType") == "A44";
    // Prices (A44) and flows (A11) come in a publication document, load and generation in a GL
    // one. Only prices use `price.amount`; flows keep `quantity`, which is why `price` and
    // `publication` are separate flags.
    const bool publication = price || query_value(query, "documentType") == "A11";
    const auto point = [&](int position, double number) {
        return "<Point><position>" + std::to_string(position) + "</position>"
            + (price ? "<price.amount>" + std::to_string(number) + "</price.amount>"
                     : "<quantity>" + std::to_string(number) + "</quantity>")
            + "</Point>";
    };
    // On an A03 curve a point holds until the next one, so position 1 alone fills the interval
    // however many hours were asked. With `later`, the first value lasts one PT60M step and the
    // second runs to the end. Generation answers carry the one production type B16, which the
    // board tests look up by that key.
    return std::string(publication ? "<Publication_MarketDocument>" : "<GL_MarketDocument>") + "<TimeSeries>"
        + (price ? "<currency_Unit.name>EUR</currency_Unit.name>" : "")
        + (query_value(query, "documentType") == "A75" ? "<MktPSRType><psrType>B16</psrType></MktPSRType>" : "")
        + "<curveType>A03</curveType><Period><timeInterval><start>" + stamp(query_value(query, "periodStart"))
        + "</start><end>" + stamp(query_value(query, "periodEnd"))
        + "</end></timeInterval><resolution>PT60M</resolution>" + point(1, value) + (later ? point(2, *later) : "")
        + "</Period></TimeSeries>" + (publication ? "</Publication_MarketDocument>" : "</GL_MarketDocument>");
}

// Equal hourly values make the mean 50 whatever the day's length, so what is tested here is
// completeness: one hour of the 25 left unfilled would leave no mean to compare.
TEST(DayCapture, ScopesFillTheirPartsOverA25HourMarketDay)
{
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    auto capture = capture_day(
        capture_test_day, Scope::Prices,
        [](const QueryParameters& query) -> Result<std::string> { return flat_answer(query, 50); },
        [&](uint32_t completed, uint32_t total) { progress.emplace_back(completed, total); });
    EXPECT_FALSE(capture.contains("electricity"));
    EXPECT_FALSE(capture.contains("warning"));
    ASSERT_TRUE(capture.contains("prices"));
    // DE-LU is listed once for each country it serves.
    int de_lu = 0;
    for (const auto& zone : capture["prices"]["zones"]) {
        de_lu += zone["code"] == "DE-LU" ? 1 : 0;
        EXPECT_EQ(zone["avgPriceEur"], 50.0);
        EXPECT_EQ(zone["completeLoadWeight"], true);
    }
    EXPECT_EQ(de_lu, 2);
    ASSERT_FALSE(progress.empty());
    // Load and price per zone, and each border's flows both ways.
    EXPECT_EQ(progress.front(), std::make_pair(0U, uint32_t(zone_codes().size() * 2 + board_borders().size() * 2)));
    EXPECT_EQ(progress.back().first, progress.back().second);
}

// Prices and load weights are means over the Brussels market day, which starts an hour or two before
// the UTC day and lasts 23, 24 or 25 hours.
TEST(DayCapture, MarketDayMeansSpanTheMarketDaysHours)
{
    struct Case {
        std::chrono::sys_days day;
        double mean;
    };
    // Only the first hour holds 2400, so the mean gives away the divisor: 2400 / 23 is about
    // 104.35, 2400 / 24 is 100 and 2400 / 25 is 96. It also proves that the period asked begins
    // exactly at the market day's first hour, since an earlier start would leave the 2400 outside
    // the mean.
    const Case cases[] {
        { std::chrono::sys_days(std::chrono::year(2026) / 3 / 29), 2400.0 / 23 },
        { std::chrono::sys_days(std::chrono::year(2026) / 6 / 15), 2400.0 / 24 },
        { std::chrono::sys_days(std::chrono::year(2026) / 10 / 25), 2400.0 / 25 },
    };
    for (const auto& c : cases) {
        auto capture = capture_day(
            c.day, Scope::Prices,
            [](const QueryParameters& query) -> Result<std::string> { return flat_answer(query, 2400, 0); },
            [](uint32_t, uint32_t) {});
        const auto& zone = capture["prices"]["zones"][0];
        EXPECT_NEAR(zone["avgPriceEur"].get<double>(), c.mean, 1e-9) << capture["prices"]["date"];
        EXPECT_NEAR(zone["avgLoadMw"].get<double>(), c.mean, 1e-9) << capture["prices"]["date"];
        // The market board's hours are the UTC day's, which the first market hour precedes.
        EXPECT_EQ(capture["marketBoard"]["zones"][0]["loadMw"][0], 0.0);
    }
}

// The first refusal ends the asking, yet the readings never requested still get their sentence,
// with the same cause. Prices are absent from the warning because the electricity scope does not
// read them.
TEST(DayCapture, FailuresBecomeOneSentenceEachAndARefusedKeyStopsAsking)
{
    int asked = 0;
    auto capture = capture_day(
        capture_test_day, Scope::Electricity,
        [&](const QueryParameters&) -> Result<std::string> {
            ++asked;
            return fail("ENTSO-E did not accept the API key (HTTP 401).");
        },
        [](uint32_t, uint32_t) {});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(capture["warning"],
        "Actual load for every zone: ENTSO-E did not accept the API key (HTTP 401). Generation per type for every "
        "zone: ENTSO-E did not accept the API key (HTTP 401). Physical flows for every border both ways: ENTSO-E did "
        "not accept the API key (HTTP 401).");
    for (const auto& row : capture["electricity"]["rows"]) {
        EXPECT_EQ(row["partial"], true);
        // Null rather than zero, so that a failed reading cannot pass for a country that used no
        // electricity.
        EXPECT_TRUE(row["loadGwh"].is_null());
    }
}

// An acknowledgement with reason 999 is a valid answer saying there is no matching data, so it
// lowers coverage without counting as a failure.
TEST(DayCapture, NoDataLeavesRowsPartialWithoutWarning)
{
    auto capture = capture_day(
        capture_test_day, Scope::Electricity,
        [](const QueryParameters&) -> Result<std::string> {
            return std::string("<Acknowledgement_MarketDocument><Reason><code>999</code></Reason>"
                               "</Acknowledgement_MarketDocument>");
        },
        [](uint32_t, uint32_t) {});
    EXPECT_FALSE(capture.contains("warning"));
    for (const auto& row : capture["electricity"]["rows"]) {
        EXPECT_EQ(row["partial"], true);
        // Coverage is 0.0 where a country's own zones answered with nothing. DE and LU get null
        // instead, because their shared zone cannot be split into national values.
        EXPECT_EQ(row["coverage"],
            row["country"] == "DE" || row["country"] == "LU" ? json::Value(nullptr) : json::Value(0.0));
    }
}

TEST(DayCapture, TheWeekGivesSevenDailyBoards)
{
    std::vector<std::string> starts;
    auto capture = capture_day(
        capture_test_day, Scope::GenerationWeek,
        [&](const QueryParameters& query) -> Result<std::string> {
            starts.push_back(query_value(query, "periodStart"));
            // Finland fails on all seven days, which shows that the same cause for the same zone
            // is folded into one sentence, and that the other zones' boards stay complete.
            if (query_value(query, "in_Domain") == *eic_of("FI")) {
                return fail("ENTSO-E had a server error (HTTP 503).");
            }
            return flat_answer(query, 1200);
        },
        [](uint32_t, uint32_t) {});
    EXPECT_FALSE(capture.contains("electricity"));
    EXPECT_FALSE(capture.contains("prices"));
    ASSERT_EQ(capture["boards"].size(), 7U);
    // The week ends with the requested day, so index 0 is six days earlier and index 6 is the day
    // itself.
    EXPECT_EQ(capture["boards"][0]["day"], "2026-10-19");
    EXPECT_EQ(capture["boards"][6]["day"], "2026-10-25");
    for (const auto& board : capture["boards"]) {
        for (const auto& zone : board["zones"]) {
            if (zone["code"] == "FI") {
                EXPECT_EQ(zone["coverage"], "missing");
                EXPECT_TRUE(zone["dailyGenerationByTypeMw"].empty());
            } else {
                EXPECT_EQ(zone["coverage"], "complete");
                // The daily figure is a mean in MW, not a sum: 24 hours of 1200 give 1200, where
                // adding them up would give 28800.
                EXPECT_EQ(zone["dailyGenerationByTypeMw"]["B16"], 1200.0);
            }
        }
    }
    EXPECT_EQ(capture["boards"][0]["zones"][5]["countries"], json::Value({ "DE", "LU" }));
    EXPECT_EQ(capture["warning"], "Generation per type for FI: ENTSO-E had a server error (HTTP 503).");
    // Each zone is asked once per day, not once for the whole week; the count of first-day starts
    // below confirms that every zone has its own request for that day.
    EXPECT_EQ(starts.size(), zone_codes().size() * 7);
    EXPECT_EQ(std::count(starts.begin(), starts.end(), "202610190000"), int(zone_codes().size()));
}
// Writes the captured board out as text and feeds it to the two consumers, so a change to the
// board's field names or shape that either of them cannot read fails here.
TEST(DayCapture, TheDayBoardIsReadByTheBoardReaderAndTheMarketBoard)
{
    auto capture = capture_day(
        capture_test_day, Scope::All,
        [](const QueryParameters& query) -> Result<std::string> { return flat_answer(query, 1200); },
        [](uint32_t, uint32_t) {});
    const json::Value& board = capture["boards"][6];
    auto read = quillon_lib::energy_snapshot::generation::parse_board(json::write(board));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read->zones.size(), zone_codes().size());
    const json::Value& zone = board["zones"][0];
    EXPECT_EQ(board["version"], 1);
    // Midnight UTC of the requested day in milliseconds since the epoch. The board keeps to the 24
    // UTC hours even though this market day has 25.
    EXPECT_EQ(zone["hours"][0], 1792886400000);
    EXPECT_EQ(zone["loadMw"].size(), 24U);
    // The last UTC hour starts at 23:00Z, just when this market day ends, so the prices read have
    // to reach into the next market day for it to be filled.
    EXPECT_EQ(zone["hourlyPriceEur"][23], 1200.0);

    // The day's market-board input is the same board with every border's flows.
    const json::Value& direct = capture["marketBoard"];
    EXPECT_EQ(direct["zones"], board["zones"]);
    ASSERT_EQ(direct["borders"].size(), board_borders().size());
    EXPECT_EQ(direct["borders"][0]["forwardMw"].size(), 24U);

    // Apart from the day itself, only the direct feeds are given and the other inputs are null, so
    // the figures checked below can come only from this capture.
    json::Value input = json::Value::object();
    for (const auto* key : { "gas", "lng", "prices" }) {
        input[key] = nullptr;
    }
    input["directPrices"] = capture["prices"];
    input["direct"] = direct;
    input["published"] = nullptr;
    input["latestDay"] = nullptr;
    input["day"] = "2026-10-25";
    auto market = market_board(json::write(input), {});
    ASSERT_TRUE(market);
    EXPECT_EQ((*market)["mode"], "stored-zones");
    // Demand and generation come back in thousands of MW, 1200 becoming 1.2, while the price keeps
    // its unit.
    EXPECT_EQ((*market)["zones"][0]["demand"]["value"], 1.2);
    EXPECT_EQ((*market)["zones"][0]["generation"]["value"], 1.2);
    EXPECT_EQ((*market)["zones"][0]["price"]["value"], 1200.0);
    // Both directions were answered with 1200, so the net flow is 1200 - 1200 = 0. A border read
    // one way only would not cancel out.
    EXPECT_EQ((*market)["borders"][0]["flow"]["value"], 0.0);
    EXPECT_EQ(quillon_lib::energy_snapshot::dated::grid_coverage(*market).status,
        quillon_lib::energy_snapshot::FeedStatus::Available);
}

// Flows are asked per direction over the UTC day: into `in_Domain`, out of `out_Domain`.
TEST(DayCapture, EachBorderIsAskedBothWaysAndAFailedDirectionIsNamed)
{
    const auto at = std::string(*eic_of("AT"));
    const auto ch = std::string(*eic_of("CH"));
    std::vector<QueryParameters> flow_queries;
    auto capture = capture_day(
        capture_test_day, Scope::Electricity,
        [&](const QueryParameters& query) -> Result<std::string> {
            if (query_value(query, "documentType") != "A11") {
                return flat_answer(query, 1000);
            }
            flow_queries.push_back(query);
            // The two directions between AT and CH get different values, 200 into AT and 700 into
            // CH, so swapping `forwardMw` and `reverseMw` would show.
            if (query_value(query, "out_Domain") == ch && query_value(query, "in_Domain") == at) {
                return flat_answer(query, 200);
            }
            if (query_value(query, "out_Domain") == at && query_value(query, "in_Domain") == ch) {
                return flat_answer(query, 700);
            }
            if (query_value(query, "out_Domain") == *eic_of("CZ") && query_value(query, "in_Domain") == at) {
                return fail("ENTSO-E had a server error (HTTP 503).");
            }
            return flat_answer(query, 100);
        },
        [](uint32_t, uint32_t) {});
    ASSERT_EQ(flow_queries.size(), board_borders().size() * 2);
    for (const auto& query : flow_queries) {
        EXPECT_EQ(query_value(query, "periodStart"), "202610250000");
        EXPECT_EQ(query_value(query, "periodEnd"), "202610260000");
    }
    EXPECT_EQ(capture["warning"], "Physical flows for CZ > AT: ENTSO-E had a server error (HTTP 503).");
    const json::Value& borders = capture["marketBoard"]["borders"];
    EXPECT_EQ(borders[0]["from"], "AT");
    EXPECT_EQ(borders[0]["to"], "CH");
    EXPECT_EQ(borders[0]["forwardMw"][0], 700.0);
    EXPECT_EQ(borders[0]["reverseMw"][23], 200.0);
    EXPECT_EQ(borders[1]["to"], "CZ");
    EXPECT_EQ(borders[1]["forwardMw"][0], 100.0);
    // A failed direction leaves its key out instead of filling it with zeros, and the direction
    // that did answer is kept.
    EXPECT_FALSE(borders[1].contains("reverseMw"));
}
// Load that no reading can be, or that is not a number at all, is left out: the zone's load is then not complete,
// weighs nothing, and the warning names the first dropped value and why.
TEST(DayCapture, ImpossibleValuesAreDroppedAndNamed)
{
    struct Case {
        const char* text;
        const char* said;
    };
    // The three texts cover a finite number below zero, a value that is not a number, and one
    // beyond the range of a double. Only the first can be quoted in the warning. The time named is
    // the start of the market day, the first hour asked for.
    const Case cases[] = {
        { "-12000", "dropped, the first -12000 MW at 2026-10-24T22:00Z: load cannot be negative." },
        { "NaN", "dropped, the first at 2026-10-24T22:00Z: it is not a finite number." },
        { "1e400", "dropped, the first at 2026-10-24T22:00Z: it is not a finite number." },
    };
    const auto austria = std::string(*eic_of("AT"));
    for (const auto& c : cases) {
        auto capture = capture_day(
            capture_test_day, Scope::Prices,
            [&](const QueryParameters& query) -> Result<std::string> {
                std::string body = flat_answer(query, 50);
                // Only Austria's load is altered. Its price answer stays intact, which is why the
                // average price must still be 50 while the load mean is null.
                if (query_value(query, "documentType") == "A65"
                    && query_value(query, "outBiddingZone_Domain") == austria) {
                    // `std::to_string` writes six decimals, so this text must match `flat_answer`
                    // exactly; if it were not found, `replace` would throw. Being the only point
                    // on an A03 curve, the replaced value spoils every hour of the period.
                    const std::string given = "<quantity>50.000000</quantity>";
                    body.replace(body.find(given), given.size(), "<quantity>" + std::string(c.text) + "</quantity>");
                }
                return body;
            },
            [](uint32_t, uint32_t) {});
        bool found = false;
        for (const auto& zone : capture["prices"]["zones"]) {
            if (zone["code"] == "AT") {
                found = true;
                EXPECT_TRUE(zone["avgLoadMw"].is_null()) << c.text;
                EXPECT_EQ(zone["completeLoadWeight"], false) << c.text;
                EXPECT_EQ(zone["avgPriceEur"], 50.0) << c.text;
            }
        }
        // Without this the test would pass even if AT were absent from the list, as the checks
        // inside the loop would never run.
        EXPECT_TRUE(found);
        const auto warning = capture.value("warning", std::string());
        EXPECT_TRUE(warning.starts_with("Actual load for AT: ")) << warning;
        EXPECT_NE(warning.find(c.said), std::string::npos) << warning;
    }
}

}
}

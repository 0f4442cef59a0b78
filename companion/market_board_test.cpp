// Market-board assembly: the input refusals, the zone board choice, cell values and grid coverage.
#include "companion/market_board.h"

#include "companion/board_registry.h"
#include "companion/run.h"
#include "energy/snapshot/board_coverage.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ampora::companion {
namespace {

using json::Value;
using quillon_lib::energy_snapshot::FeedStatus;

constexpr std::string_view fixture_day = "2026-01-05";

Value hours_of(double value)
{
    Value list = Value::array();
    for (int hour = 0; hour < 24; ++hour) {
        list.push_back(value);
    }
    return list;
}

Value zone_board(double load_mw, double price)
{
    Value zones = Value::array();
    for (const auto code : board_zones()) {
        Value zone = Value::object();
        zone["code"] = std::string(code);
        zone["loadMw"] = hours_of(load_mw);
        zone["generationMw"] = { { "gas", hours_of(load_mw / 2) }, { "wind", hours_of(load_mw / 4) },
            { "hydro", hours_of(load_mw / 4) } };
        zone["generationByTypeMw"]
            = { { "B04", hours_of(load_mw / 2) }, { "B19", hours_of(load_mw / 4) }, { "B10", hours_of(load_mw / 4) } };
        zone["priceCurrency"] = "EUR";
        zone["hourlyPriceEur"] = hours_of(price);
        zones.push_back(std::move(zone));
    }
    Value borders = Value::array();
    for (const auto& border : board_borders()) {
        borders.push_back({ { "from", std::string(border.from) }, { "to", std::string(border.to) },
            { "forwardMw", hours_of(600) }, { "reverseMw", hours_of(100) } });
    }
    return { { "day", std::string(fixture_day) }, { "version", 1 }, { "sample", false }, { "zones", std::move(zones) },
        { "borders", std::move(borders) } };
}

Value board_input(Value direct = nullptr, Value published = nullptr)
{
    Value object = Value::object();
    object["gas"] = nullptr;
    object["lng"] = nullptr;
    object["prices"] = nullptr;
    object["directPrices"] = nullptr;
    object["direct"] = std::move(direct);
    object["published"] = std::move(published);
    object["latestDay"] = nullptr;
    object["day"] = std::string(fixture_day);
    return object;
}

Value assemble_board(const Value& object)
{
    auto board = market_board(json::write(object), std::chrono::system_clock::time_point());
    EXPECT_TRUE(board) << (board ? "" : board.error().message);
    return board ? *board : Value();
}

const Value& element_with(const Value& list, std::string_view key, std::string_view wanted)
{
    for (const Value& element : list) {
        const auto found = element.find(key);
        if (found != element.end() && found->is_string() && found->get_ref<const std::string&>() == wanted) {
            return element;
        }
    }
    static const Value none;
    return none;
}

TEST(MarketBoard, RefusesAnythingButTheEightMembersInOrder)
{
    Value reordered = Value::object();
    reordered["day"] = std::string(fixture_day);
    const Value ordered = board_input();
    for (const auto& [key, value] : ordered.items()) {
        if (key != "day") {
            reordered[key] = value;
        }
    }
    Value missing = board_input();
    missing.erase("lng");
    Value extra = board_input();
    extra["more"] = 1;
    Value bad_day = board_input();
    bad_day["day"] = "2026-02-30";
    Value bad_latest = board_input();
    bad_latest["latestDay"] = 5;
    for (const std::string& text : { std::string("not json"), std::string("[]"), json::write(reordered),
             json::write(missing), json::write(extra), json::write(bad_day), json::write(bad_latest) }) {
        EXPECT_FALSE(market_board(text, {})) << text;
    }
}

TEST(MarketBoard, FullFixtureBoardsMakeAnAvailableGrid)
{
    Value object = board_input(zone_board(2000, 50));
    Value prices = { { "date", std::string(fixture_day) }, { "zones", Value::array() } };
    for (const auto code : board_zones()) {
        prices["zones"].push_back({ { "code", std::string(code) }, { "avgPriceEur", 60.0 } });
    }
    object["directPrices"] = prices;
    const Value board = assemble_board(object);
    EXPECT_EQ(board["mode"], "stored-zones");
    EXPECT_EQ(board["zones"].size(), 42u);
    EXPECT_EQ(board["countries"].size(), 44u);
    EXPECT_EQ(board["borders"].size(), board_borders().size());
    EXPECT_EQ(quillon_lib::energy_snapshot::dated::grid_coverage(board).status, FeedStatus::Available);

    const Value& at = element_with(board["zones"], "code", "AT");
    EXPECT_EQ(at["demand"]["value"], 2.0);
    EXPECT_FALSE(at["demand"].contains("hour"));
    EXPECT_EQ(at["price"]["value"], 60.0);
    EXPECT_EQ(at["renewableShare"]["value"], 25.0);
    EXPECT_EQ(at["fuelMix"][0], (Value { { "fuel", "hydro" }, { "value", 0.5 } }));
    EXPECT_EQ(element_with(board["zones"], "code", "DE-LU")["countries"], (Value { "DE", "LU" }));
    EXPECT_EQ(element_with(board["borders"], "id", "AT--CH")["flow"]["value"], 0.5);
    EXPECT_EQ(element_with(board["borders"], "id", "AT--CH")["spread"]["value"], 0.0);
    for (const Value& zone : board["zones"]) {
        EXPECT_EQ(zone["demand"]["period"].get<std::string>().rfind(fixture_day, 0), 0u);
    }
}

TEST(MarketBoard, NoBoardsAnswersTheExistingApiMode)
{
    const Value board = assemble_board(board_input());
    EXPECT_EQ(board["mode"], "existing-api");
    EXPECT_EQ(board["warnings"].size(), 6u);
    EXPECT_EQ(quillon_lib::energy_snapshot::dated::grid_coverage(board).status, FeedStatus::Unavailable);
}

TEST(MarketBoard, EachZoneTakesTheBoardWithMoreHoursDirectOnATie)
{
    Value direct = zone_board(1000, 40);
    Value published = zone_board(3000, 40);
    published["sample"] = false;
    // AT: direct misses its last hour, so the published board is more complete.
    Value& direct_at = direct["zones"][0];
    direct_at["loadMw"][23] = nullptr;
    const Value board = assemble_board(board_input(direct, published));
    EXPECT_EQ(element_with(board["zones"], "code", "AT")["demand"]["value"], 3.0);
    EXPECT_EQ(element_with(board["zones"], "code", "BE")["demand"]["value"], 1.0);

    // With only the incomplete board, the latest reported hour stands in for the day.
    const Value alone = assemble_board(board_input(direct));
    const Value& demand = element_with(alone["zones"], "code", "AT")["demand"];
    EXPECT_EQ(demand["hour"], 22);
    EXPECT_EQ(demand["value"], 1.0);
    EXPECT_EQ(demand["period"], "2026-01-05 · 22:00 UTC");
}

TEST(MarketBoard, SampleOrOtherDayBoardsAreNotUsed)
{
    Value sample = zone_board(1000, 40);
    sample["sample"] = true;
    Value other_day = zone_board(1000, 40);
    other_day["day"] = "2026-01-04";
    EXPECT_EQ(assemble_board(board_input(sample, other_day))["mode"], "existing-api");
}

TEST(MarketBoard, GasWithdrawalIsNetOfInjectionByPublisherStatus)
{
    Value object = board_input();
    object["gas"] = { { "gasDay", "2026-01-04" },
        { "countries",
            { { { "code", "AT" }, { "gasDayStart", "2026-01-04" }, { "status", "C" }, { "withdrawal", 30.0 },
                  { "injection", 10.0 }, { "full", 70.0 } },
                { { "code", "BE" }, { "gasDayStart", "2026-01-04" }, { "status", "E" }, { "withdrawal", 5.0 },
                    { "injection", 1.0 } },
                { { "code", "CZ" }, { "gasDayStart", "2026-01-04" }, { "status", "N" }, { "withdrawal", 5.0 },
                    { "injection", 1.0 } } } } };
    const Value board = assemble_board(object);
    const Value& at = element_with(board["countries"], "code", "AT");
    EXPECT_EQ(at["gasWithdrawal"]["value"], 20.0);
    EXPECT_EQ(at["gasWithdrawal"]["state"], "observed");
    EXPECT_EQ(at["gasFill"]["period"], "2026-01-04 · gas day");
    EXPECT_EQ(element_with(board["countries"], "code", "BE")["gasWithdrawal"]["state"], "partial");
    EXPECT_EQ(element_with(board["countries"], "code", "CZ")["gasWithdrawal"]["state"], "missing");
    EXPECT_EQ(element_with(board["countries"], "code", "GB")["gasFill"]["state"], "missing");
}

TEST(MarketBoard, FlowsReportedTheOtherWayRoundAreNegatedAndSpreadIsToMinusFrom)
{
    Value direct = zone_board(1000, 40);
    direct["borders"]
        = { { { "from", "CH" }, { "to", "AT" }, { "forwardMw", hours_of(400) }, { "reverseMw", hours_of(100) } } };
    direct["zones"][3]["hourlyPriceEur"] = hours_of(70); // CH
    const Value board = assemble_board(board_input(direct));
    const Value& border = element_with(board["borders"], "id", "AT--CH");
    EXPECT_EQ(border["flow"]["value"], -0.3);
    EXPECT_EQ(border["spread"]["value"], 30.0);
    EXPECT_EQ(element_with(board["borders"], "id", "AT--CZ")["flow"]["state"], "missing");
}

// A direct board whose flow request failed one way lists the border without pairs: the published board's
// flow is taken then, and the direct one on a tie.
TEST(MarketBoard, EachBorderTakesTheBoardWithMorePairedHoursDirectOnATie)
{
    Value direct = zone_board(1000, 40);
    Value published = zone_board(1000, 40);
    direct["borders"] = { { { "from", "AT" }, { "to", "CH" }, { "forwardMw", hours_of(400) } },
        { { "from", "AT" }, { "to", "CZ" }, { "forwardMw", hours_of(400) }, { "reverseMw", hours_of(100) } } };
    published["borders"]
        = { { { "from", "AT" }, { "to", "CH" }, { "forwardMw", hours_of(200) }, { "reverseMw", hours_of(100) } },
              { { "from", "AT" }, { "to", "CZ" }, { "forwardMw", hours_of(900) }, { "reverseMw", hours_of(100) } } };
    const Value board = assemble_board(board_input(direct, published));
    const Value& at_ch = element_with(board["borders"], "id", "AT--CH")["flow"];
    EXPECT_EQ(at_ch["value"], 0.1);
    EXPECT_EQ(at_ch["source"], "Published electricity board");
    const Value& at_cz = element_with(board["borders"], "id", "AT--CZ")["flow"];
    EXPECT_EQ(at_cz["value"], 0.3);
    EXPECT_EQ(at_cz["source"], "ENTSO-E Transparency Platform");
}

TEST(MarketBoard, RunReadsStandardInputAndExitsOneOnARefusal)
{
    for (const auto& [text, status] :
        { std::pair { json::write(board_input()), 0 }, std::pair { std::string("{\"day\":\"2026-01-05\"}"), 1 } }) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        ASSERT_EQ(::write(pipe_fds[1], text.data(), text.size()), ssize_t(text.size()));
        ::close(pipe_fds[1]);
        std::string output, error;
        const Process process {
            .input_fd = pipe_fds[0],
            .write_output = [&](std::string_view written) { output += written; },
            .write_error = [&](std::string_view written) { error += written; },
            .environment = [](std::string_view) { return std::optional<std::string>(); },
            .now = [] { return std::chrono::system_clock::time_point(); },
        };
        const std::vector<std::string_view> arguments { "market-board" };
        EXPECT_EQ(run(arguments, process), status);
        ::close(pipe_fds[0]);
        EXPECT_EQ(output.empty(), status != 0);
        EXPECT_EQ(error.empty(), status == 0);
    }
}

}
}

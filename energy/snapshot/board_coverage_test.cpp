/*
 * These tests parse small JSON boards and check how filled cells turn into a coverage status and
 * text, and how a board changes the results of unavailable feeds. The coverage cases start from
 * one complete board and damage copies of it, so each expected count can be worked out from that
 * board. The feed cases compare whole results with copies taken before the call, which also
 * catches changes to entries that should stay as they were.
 */
#include "energy/snapshot/board_coverage.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::dated {
namespace {

using ampora::json::Value;

// Two zones with three cells each and one border with two give 6 and 2. The demand of 0 and the
// flow of -3 are deliberate parts of the count: both are numbers, so both are filled.
Value full_board()
{
    return Value::parse(R"({"day": "2026-01-05",
        "zones": [{"code": "AT", "price": {"value": 80.5}, "demand": {"value": 0}, "generation": {"value": 7}},
                  {"code": "FR", "price": {"value": 60}, "demand": {"value": 9}, "generation": {"value": 8}}],
        "borders": [{"id": "AT-FR", "spread": {"value": 20.5}, "flow": {"value": -3}}]})");
}

TEST(GridCoverage, CountsFilledZoneAndBorderCells)
{
    Value no_borders = full_board();
    no_borders.erase("borders");
    Value partial = full_board();
    // The price keeps its number, so the counts stay at 6 and 2 and only the status drops.
    partial["zones"][0]["price"]["state"] = "partial";
    Value holes = full_board();
    // A null value and a number written as text each empty one cell, and the bare 5 adds three
    // empty ones: 6 - 2 = 4 filled of 6 + 3 = 9.
    holes["zones"][0]["price"]["value"] = nullptr;
    holes["zones"][1]["demand"]["value"] = "9";
    holes["zones"].push_back(5);
    struct Case {
        const char* what;
        Value board;
        FeedStatus status;
        std::string text;
    };
    const Case cases[] = {
        { "every cell", full_board(), FeedStatus::Available,
            "6 of 6 zone price, load and generation values. 2 of 2 border flow and spread values." },
        { "no borders", no_borders, FeedStatus::Partial,
            "6 of 6 zone price, load and generation values. 0 of 0 border flow and spread values." },
        { "a partial cell", partial, FeedStatus::Partial,
            "6 of 6 zone price, load and generation values. 2 of 2 border flow and spread values." },
        { "null, text and no object", holes, FeedStatus::Partial,
            "4 of 9 zone price, load and generation values. 2 of 2 border flow and spread values." },
        { "not an object", Value::array(), FeedStatus::Unavailable,
            "0 of 0 zone price, load and generation values. 0 of 0 border flow and spread values." },
    };
    for (const Case& test : cases) {
        GridCoverage coverage = grid_coverage(test.board);
        EXPECT_EQ(coverage.status, test.status) << test.what;
        // The message names the case, as all cases report from the same two lines.
        EXPECT_EQ(coverage.text, test.text) << test.what;
    }
}

// Both leading optional fields start empty, so a reported date seen later must come from the
// board.
FeedResult unavailable(std::string key, FeedOutcome outcome, std::string detail)
{
    return { std::nullopt, std::nullopt, outcome, std::move(key), FeedStatus::Unavailable, std::move(detail) };
}

TEST(BoardCoverage, UpgradesUnavailableFeedsTheBoardHasDataFor)
{
    // The board holds demand alone, so only the electricity result may change; prices and storage
    // must come back equal to their copies.
    Value demand_only = Value::parse(R"({"day": "2026-01-05", "zones": [{"demand": {"value": 5}}]})");
    FeedResult partial_prices = unavailable("prices", FeedOutcome::NoData, "x");
    partial_prices.status = FeedStatus::Partial;
    std::vector<FeedResult> results = { unavailable("electricity", FeedOutcome::Error, "Table failed."),
        unavailable("prices", FeedOutcome::NoData, "No prices."), partial_prices,
        unavailable("storage", FeedOutcome::NoData, "No gas.") };
    const std::vector<FeedResult> before = results;
    EXPECT_TRUE(include_board_coverage(results, demand_only));
    // The error outcome survives the upgrade, and the old detail is kept behind the new prefix.
    EXPECT_EQ(results[0],
        (FeedResult { std::nullopt, "2026-01-05", FeedOutcome::Error, "electricity", FeedStatus::Partial,
            "Market board has dated observations. Country feed: Table failed." }));
    EXPECT_EQ(results[1], before[1]);
    EXPECT_EQ(results[2], before[2]);
    EXPECT_EQ(results[3], before[3]);

    std::vector<FeedResult> priced = { unavailable("prices", FeedOutcome::NoData, "No prices.") };
    // A border spread alone is enough for prices. The day is a number, not text, so the result is
    // upgraded without a date, and its outcome moves from no data to reported.
    EXPECT_TRUE(include_board_coverage(priced, Value::parse(R"({"day": 5, "borders": [{"spread": {"value": 1}}]})")));
    EXPECT_EQ(priced[0],
        (FeedResult { std::nullopt, std::nullopt, FeedOutcome::Reported, "prices", FeedStatus::Partial,
            "Market board has dated observations. Country feed: No prices." }));
}

TEST(BoardCoverage, GasOnlyBoardsAreKeptAndEmptyOnesDropped)
{
    std::vector<FeedResult> results = { unavailable("prices", FeedOutcome::NoData, "No prices.") };
    const std::vector<FeedResult> before = results;
    // The same results go through all three calls. The first board is kept for its gas value, the
    // second has only a null price and the third isn't an object, and none of them may touch the
    // prices entry.
    EXPECT_TRUE(include_board_coverage(results, Value::parse(R"({"countries": [{"lngSendOut": {"value": 2}}]})")));
    EXPECT_FALSE(include_board_coverage(results, Value::parse(R"({"zones": [{"price": {"value": null}}]})")));
    EXPECT_FALSE(include_board_coverage(results, Value("board")));
    EXPECT_EQ(results, before);
}

}
}

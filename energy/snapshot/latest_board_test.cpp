// The latest capture's board result and its observation test.
#include "energy/snapshot/latest_board.h"

#include "tests/fakes/data_proxy.h"
#include "tests/fakes/fake_curl.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

using ampora::json::Value;

TEST(LatestBoard, BoardDayIsTodayWithReportedHoursElseYesterdayElseTheLatestDay)
{
    const auto today = std::chrono::sys_days { std::chrono::year { 2026 } / 1 / 5 };
    const std::optional<std::string> latest = "2026-01-03";
    ampora::fakes::DataProxy proxy("2026-01-04");
    ampora::fakes::ProxyAt at(proxy.base());
    auto& neighbours = program_neighbours();
    auto yesterday_asked = [&] {
        size_t count = 0;
        for (const auto& seen : proxy.seen())
            count += seen.path == "/api/entsoe/board?date=2026-01-04";
        return count;
    };

    Value reported = *ampora::json::read(ampora::fakes::DataProxy::fixture("entsoe_board", "2026-01-05"));
    EXPECT_EQ(choose_board_day(neighbours, today, latest, reported), (BoardChoice { "2026-01-05", reported }));
    EXPECT_EQ(choose_board_day(neighbours, today, latest, ampora::fail("down")), (BoardChoice { latest, {} }));
    EXPECT_EQ(yesterday_asked(), 0u);

    Value empty = Value::parse(R"({"day": "2026-01-05", "sample": false, "zones": []})");
    auto yesterday = choose_board_day(neighbours, today, latest, empty);
    EXPECT_EQ(yesterday.day, "2026-01-04");
    ASSERT_TRUE(yesterday.board);
    EXPECT_EQ((*yesterday.board)["day"], "2026-01-04");

    proxy.answer("entsoe/board?date=2026-01-04", { .body = R"({"day": "2026-01-04", "sample": true, "zones": []})" });
    EXPECT_EQ(choose_board_day(neighbours, today, std::nullopt, empty), (BoardChoice {}));
    EXPECT_EQ(yesterday_asked(), 2u);
}

TEST(LatestBoard, KeepsABoardWithValuesAndSaysSo)
{
    Value board = Value::parse(R"({"day": "2026-01-05", "zones": [{"code": "AT", "price": {"value": 80.5}}]})");
    std::vector<FeedResult> results { FeedResult { .key = "prices" } };
    auto kept = latest_board(results, board, DayState::Incomplete);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, board);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NE(results[0].status, FeedStatus::Unavailable);
    EXPECT_EQ(results[1],
        (FeedResult { .reportedDate = "2026-01-05",
            .outcome = FeedOutcome::Reported,
            .key = "marketBoard",
            .status = FeedStatus::Partial,
            .detail = "Includes reported board readings. Each reading retains its source and period. The UTC day is "
                      "not complete. Daily totals appear after the day ends." }));

    board["day"] = 5;
    std::vector<FeedResult> undated;
    ASSERT_TRUE(latest_board(undated, board, DayState::Complete));
    EXPECT_FALSE(undated.at(0).reportedDate);
    EXPECT_EQ(undated.at(0).detail, "Includes reported board readings. Each reading retains its source and period.");

    std::vector<FeedResult> none;
    EXPECT_FALSE(latest_board(none, Value::parse(R"({"day": "2026-01-05", "zones": []})"), DayState::Complete));
    EXPECT_TRUE(none.empty());
}

TEST(LatestBoard, ObservationsNeedANonSampleSourceWithData)
{
    Country austria { .code = "AT", .name = "Austria" };
    austria.record("storage", "storageFill", "Gas storage fill", 12, "%");
    Country week { .code = "FR", .name = "France" };
    week.generationWeek = std::vector<generation::GenerationDay> { { .date = "2026-01-05" } };
    Country week_total = week;
    week_total.generationWeek->push_back({ .date = "2026-01-06", .gwh = 10 });
    auto source = [](const char* key, bool sample = false) { return EnergySource { .key = key, .sample = sample }; };
    struct Case {
        const char* what;
        std::vector<Country> countries;
        std::vector<EnergySource> sources;
        bool observed;
    };
    const Case cases[] = {
        { "figure of the source", { austria }, { source("storage") }, true },
        { "sample source", { austria }, { source("storage", true) }, false },
        { "figure of another source", { austria }, { source("lng") }, false },
        { "no sources", { austria }, {}, false },
        { "no countries", {}, { source("storage") }, false },
        { "weekly total", { week, week_total }, { source("generationWeek") }, true },
        { "week without totals", { week }, { source("generationWeek") }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_latest_observations(c.countries, c.sources), c.observed) << c.what;
}

}
}

// The day answer the companion gives for the loopback ENTSO-E fixtures, kept as a golden file and read
// back by the program's own readers: the direct run's reader, the feeds, each daily board and the market-board input,
// which the hourly store keeps too.
#include "companion/day_capture.h"
#include "energy/hourly/extract.h"
#include "energy/services/feeds.h"
#include "energy/snapshot/entsoe_capture.h"
#include "energy/sources/generation_board.h"
#include "platform/time/clock.h"
#include "tests/fakes/entsoe_api.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

namespace {

namespace json = ampora::json;
namespace snapshot = quillon_lib::energy_snapshot;
using ampora::fakes::EntsoeApi;

// Summer time starts on this day: its Brussels market day has 23 hours.
std::chrono::sys_days golden_day() { return std::chrono::sys_days(std::chrono::year(2026) / 3 / 29); }

TEST(CompanionDayGolden, TheFixtureDayAnswerIsKeptAndReadByTheProgram)
{
    EntsoeApi api("golden-token", golden_day());
    api.serve_zone("NL");
    api.serve_zone("BE");
    api.serve_border("BE", "NL");
    ampora::companion::EntsoeClient client(
        { .base = api.base(), .token = "golden-token", .spacing = std::chrono::milliseconds(0) });
    const auto capture = ampora::companion::capture_day(
        golden_day(), ampora::companion::Scope::All,
        [&](const ampora::companion::QueryParameters& query) { return client.get(query); }, [](uint32_t, uint32_t) {});
    const std::string text = json::write(capture) + "\n";
    EXPECT_EQ(text, ampora::testing::golden("tests/golden/companion_day.json", text));

    auto stored = json::read(ampora::testing::golden("tests/golden/companion_day.json", text));
    ASSERT_TRUE(stored) << stored.error().message;
    auto electricity = snapshot::read_feed<snapshot::ElectricityFeed>(json::write((*stored)["electricity"]));
    ASSERT_TRUE(electricity) << electricity.error().message;
    EXPECT_EQ(electricity->day, "2026-03-29");
    auto prices = snapshot::read_feed<snapshot::PriceFeed>(json::write((*stored)["prices"]));
    ASSERT_TRUE(prices) << prices.error().message;
    for (const auto& zone : prices->zones) {
        if (zone.code == "NL") {
            // The lower sequence's price, over the 23 hours of the market day.
            EXPECT_EQ(zone.avgPriceEur, 80.0);
            EXPECT_TRUE(zone.completeLoadWeight);
        }
    }
    ASSERT_EQ((*stored)["boards"].size(), 7U);
    for (const auto& board : (*stored)["boards"]) {
        auto read = snapshot::generation::parse_board(json::write(board));
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->zones.size(), 42U);
    }
    auto direct = snapshot::generation::parse_board(json::write((*stored)["marketBoard"]));
    ASSERT_TRUE(direct) << direct.error().message;
    EXPECT_EQ(direct->day, "2026-03-29");
    const auto& be_nl = (*stored)["marketBoard"]["borders"][8];
    EXPECT_EQ(be_nl["from"], "BE");
    EXPECT_EQ(be_nl["to"], "NL");
    EXPECT_EQ(be_nl["forwardMw"][0], 900.0);
    EXPECT_EQ(be_nl["reverseMw"][23], 300.0);

    // The program's reader of a direct run takes the whole answer as the captures do.
    auto read = snapshot::dated::read_entsoe_capture(text);
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_TRUE(read->electricity && read->prices && read->boards && read->marketBoard);
    EXPECT_EQ(read->electricity->day, "2026-03-29");
    EXPECT_EQ(read->boards->size(), 7U);
    EXPECT_EQ((*read->marketBoard)["day"], "2026-03-29");

    // The program's hourly store keeps the zones the day answered and the border answered both ways.
    auto kept = quillon_lib::energy_hourly::extract(
        (*stored)["marketBoard"], quillon_lib::energy_hourly::Route::Direct, ampora::ManualClock());
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept->zones.size(), 42U);
    ASSERT_EQ(kept->borders.size(), 1U);
    EXPECT_EQ(kept->borders.begin()->first, "BE--NL");
    EXPECT_EQ(kept->zones.at("NL").load_mw[0], 12000.0);
}

}

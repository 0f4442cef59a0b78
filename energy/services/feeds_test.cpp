#include "energy/services/feeds.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

namespace json = ampora::json;

TEST(ProxyFeeds, DefaultsAndRequiredKeys)
{
    EXPECT_FALSE(read_feed<ElectricityStatus>("{}")->latestCompleteDay);
    EXPECT_FALSE(read_feed<ElectricityStatus>(R"({"latestCompleteDay":null})")->latestCompleteDay);
    auto table = read_feed<ElectricityFeed>(R"({"day":"d","rows":[{"country":"AT","partial":false}]})");
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_FALSE(table->sample);
    EXPECT_FALSE(table->rows[0].coverage);
    auto prices = read_feed<PriceFeed>(R"({"date":"d","zones":[],"sample":true,"attribution":"a"})");
    ASSERT_TRUE(prices);
    EXPECT_TRUE(prices->zones.empty());
    struct Case {
        std::string_view text;
        std::string error;
    } refusals[] = {
        { R"({"gasDay":"d","countries":[]})", "missing field `sample` at line 1 column 29" },
        { R"({"date":"d","zones":[{"code":"AT","country":"AT","completeLoadWeight":null}],"sample":false,"attribution":"a"})",
            "invalid type: null, expected a boolean at line 1 column 74" },
        { R"({"day":"d","rows":[{"country":"AT","partial":null}]})",
            "invalid type: null, expected a boolean at line 1 column 49" },
        { R"({"day":"d","rows":[],"sample":false} {})", "unexpected '{'; expected end of input at line 1 column 38" },
    };
    for (const auto& c : refusals) {
        ampora::Error error;
        if (c.text.starts_with(R"({"gasDay")"))
            error = read_feed<GasFeed>(c.text).error();
        else if (c.text.starts_with(R"({"date")"))
            error = read_feed<PriceFeed>(c.text).error();
        else
            error = read_feed<ElectricityFeed>(c.text).error();
        EXPECT_EQ(error.message, c.error);
    }
}

TEST(ProxyFeeds, PriceFeedFromAValueReadsLikeItsText)
{
    const std::string text
        = R"({"attribution":"a","zones":[{"code":"NO1","country":"NO","avgPriceEur":1.5,"avgLoadMw":10,"completeLoadWeight":true}],"date":"d","sample":false})";
    auto from_text = read_feed<PriceFeed>(text);
    auto from_value = read_price_feed(json::read(text).value());
    ASSERT_TRUE(from_text && from_value);
    EXPECT_EQ(json::write(to_value(*from_text)), json::write(to_value(*from_value)));
    auto by_position = read_price_feed(json::read(R"(["d",[["NO1","NO",1.5,10,true]],false,"a"])").value());
    ASSERT_TRUE(by_position) << by_position.error().message;
    EXPECT_EQ(json::write(to_value(*by_position)), json::write(to_value(*from_value)));
    auto missing = read_price_feed(json::read(R"({"date":"d","sample":false,"attribution":"a"})").value());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "missing field `zones`");
    auto wrong_kind = read_price_feed(json::Value("text"));
    ASSERT_FALSE(wrong_kind);
    EXPECT_EQ(wrong_kind.error().message, "invalid type: string \"text\", expected struct PriceFeed");
}

TEST(ProxyFeeds, WritersGiveEveryKeyInNameOrder)
{
    GasRow empty { "AT", "Austria", "d", "N" };
    EXPECT_EQ(json::write(to_value(empty)),
        R"({"code":"AT","full":null,"gasDayStart":"d","gasInStorage":null,"injection":null,"lngInventory":null,"name":"Austria","sendOut":null,"status":"N","withdrawal":null,"workingGasVolume":null})");
    Zone zone { "DE-LU", "DE", 12, std::numeric_limits<double>::infinity(), true };
    EXPECT_EQ(json::write(to_value(PriceFeed { "d", { zone }, false, "a" })),
        R"({"attribution":"a","date":"d","sample":false,"zones":[{"avgLoadMw":null,"avgPriceEur":12.0,"code":"DE-LU","completeLoadWeight":true,"country":"DE"}]})");
    EXPECT_EQ(json::write(to_value(GasFeed { "d", {}, true })), R"({"countries":[],"gasDay":"d","sample":true})");
}

}
}

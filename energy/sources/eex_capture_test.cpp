// Tests of the futures reader's run, its answer and what it files into a snapshot.
#include "energy/sources/eex_capture.h"

#include "tests/fakes/energy_provider.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::eex {
namespace {

const std::string one_trade = R"({"isin":"DE000","productCode":"F1B","product":"Base","tenor":"Cal-27",)"
                              R"("deliveryStart":"2027-01-01","settlement":"x","commodity":"Power",)"
                              R"("tradeTime":"2026-01-05T10:00:00Z","price":81.5,"unit":"EUR/MWh","extra":1})";

std::string answer(std::string trades, std::string rest) { return R"({"trades":[)" + trades + "]," + rest + "}"; }

TEST(EexCapture, ReadsTheAnswerStrictly)
{
    struct Case {
        std::string name;
        std::string text;
        bool valid;
    };
    std::vector<Case> cases = {
        { "full", answer(one_trade, R"("day":"2026-01-05","partial":false,"error":false,"detail":"d","more":[])"),
            true },
        { "day absent", answer("", R"("partial":false,"error":false,"detail":"d")"), true },
        { "day null", answer(one_trade, R"("day":null,"partial":false,"error":false,"detail":"d")"), true },
        { "detail missing", answer("", R"("partial":false,"error":false)"), false },
        { "partial as text", answer("", R"("partial":"no","error":false,"detail":"d")"), false },
        { "trade without unit", answer(R"({"isin":"x"})", R"("partial":false,"error":false,"detail":"d")"), false },
        { "price as text",
            answer(std::string(one_trade).replace(one_trade.find("81.5"), 4, "\"81.5\""),
                R"("partial":false,"error":false,"detail":"d")"),
            false },
        { "member twice", R"({"trades":[],"partial":false,"partial":true,"error":false,"detail":"d"})", false },
    };
    for (const auto& c : cases) {
        auto read = ampora::json::record::parse<Capture>(
            c.text, [](const ampora::json::Value& value, const auto&) { return read_capture(value); });
        EXPECT_EQ(read.has_value(), c.valid) << c.name;
    }
}

TEST(EexCapture, TheCompanionRunsWithTheDayAndNothingInherited)
{
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(".eex.out", answer(one_trade, R"("day":"2024-05-02","partial":false,"error":false,"detail":"ok")"));
    ::setenv("ZENTHAL_API_KEY", "canary-4711", 1);
    Capture dated = capture("2024-05-02");
    ::unsetenv("ZENTHAL_API_KEY");
    EXPECT_EQ(companion.arguments(), (std::vector<std::string> { "eex", "2024-05-02" }));
    EXPECT_EQ(companion.recorded(".env").find("canary-4711"), std::string::npos);
    EXPECT_EQ(companion.recorded(".stdin"), "");
    EXPECT_EQ(dated.day, "2024-05-02");
    ASSERT_EQ(dated.trades.size(), 1u);
    EXPECT_EQ(dated.trades[0].price, 81.5);

    Capture latest = capture(std::nullopt);
    EXPECT_EQ(companion.arguments(), std::vector<std::string> { "eex" });
}

TEST(EexCapture, EveryFaultIsTheFailureCapture)
{
    const std::string valid = answer(one_trade, R"("day":"2024-05-02","partial":false,"error":false,"detail":"ok")");
    std::vector<std::vector<std::pair<std::string, std::string>>> faults = {
        { { ".out", valid }, { ".exit", "2" } },
        { { ".out", R"({"trades":[{}],"partial":false,"error":false,"detail":"d"})" } },
        { { ".out", "" } },
        { { ".out", valid }, { ".hang", "" } },
        { { ".out", valid }, { ".flood", "" } },
        { { ".missing", "" } },
    };
    for (const auto& steering : faults) {
        ampora::fakes::FakeEnergyProvider companion;
        for (const auto& [suffix, content] : steering)
            companion.set(suffix, content);
        if (steering.front().first == ".missing")
            std::filesystem::remove(companion.program());
        EXPECT_EQ(
            capture("2024-05-02", { .time = std::chrono::milliseconds(2000), .output = 1 << 16 }), Capture::failure())
            << steering.front().first << " " << steering.back().first;
    }
}

TEST(EexCapture, StatusTable)
{
    struct Case {
        bool traded, partial, error;
        FeedStatus status;
        FeedOutcome outcome;
    };
    std::vector<Case> cases = {
        { false, true, false, FeedStatus::Unavailable, FeedOutcome::NoData },
        { false, false, true, FeedStatus::Unavailable, FeedOutcome::Error },
        { true, false, false, FeedStatus::Available, FeedOutcome::Reported },
        { true, true, false, FeedStatus::Partial, FeedOutcome::Reported },
        { true, false, true, FeedStatus::Available, FeedOutcome::Error },
        { true, true, true, FeedStatus::Partial, FeedOutcome::Error },
    };
    for (const auto& c : cases) {
        EnergySnapshot snapshot;
        snapshot.eexTrades.push_back(Trade { .isin = "old" });
        Capture answered { .day = "2024-05-02", .partial = c.partial, .error = c.error, .detail = "said" };
        if (c.traded)
            answered.trades.push_back(Trade { .isin = "new" });
        std::move(answered).apply(snapshot);
        ASSERT_EQ(snapshot.feedResults.size(), 1u);
        const FeedResult& result = snapshot.feedResults[0];
        EXPECT_EQ(result.key, "eex");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.detail, "said");
        EXPECT_EQ(result.sourceUrl, delayed_data_page());
        EXPECT_EQ(result.reportedDate, c.traded ? std::optional<std::string>("2024-05-02") : std::nullopt);
        EXPECT_EQ(snapshot.sources.size(), c.traded ? 1u : 0u);
        EXPECT_EQ(snapshot.eexTrades.size(), c.traded ? 1u : 0u);
    }
    EnergySnapshot undated;
    std::move(Capture { .trades = { Trade {} }, .detail = "d" }).apply(undated);
    EXPECT_TRUE(undated.sources.empty());
    EXPECT_FALSE(undated.feedResults[0].reportedDate);
    EXPECT_TRUE(delayed_data_page().ends_with("/mds-en/real-time-data/Delayed-data"));
}

}
}

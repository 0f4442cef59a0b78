// Tests of completing the market board's inputs and assembling the board through the companion.
#include "energy/sources/board_inputs.h"

#include "tests/fakes/data_proxy.h"
#include "tests/fakes/energy_provider.h"
#include "tests/fakes/fake_curl.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot::board {
namespace {

namespace json = ampora::json;

constexpr const char* board_day = "2026-01-05";

// The data proxy on loopback as the client's base for one test.
class BoardProxy {
public:
    BoardProxy()
        : m_proxy(board_day)
    {
    }
    ampora::fakes::DataProxy& proxy() { return m_proxy; }
    size_t asked(const std::string& path) const
    {
        size_t count = 0;
        for (const auto& seen : m_proxy.seen())
            count += seen.path == "/api/" + path;
        return count;
    }

private:
    ampora::fakes::DataProxy m_proxy;
    ampora::fakes::ProxyAt m_at { m_proxy.base() };
};

json::Value parsed(const std::string& text) { return *json::read(text); }

energy_hourly::Record no_store()
{
    return [](const json::Value&, energy_hourly::Route) { return std::optional<std::string>(); };
}

TEST(BoardAcquisition, DatedSortsEveryOutcome)
{
    struct Case {
        Fetched fetched;
        std::optional<std::string> error, note;
        bool kept;
    };
    std::vector<Case> cases;
    cases.push_back(
        { ampora::fail("The provider timed out."), "Electricity board: The provider timed out.", {}, false });
    cases.push_back({ parsed(R"({"day":"2026-01-05","sample":true,"zones":[]})"), {},
        "Electricity board returned sample data.", false });
    cases.push_back({ parsed(R"({"sample":true})"), {}, "Electricity board returned sample data.", false });
    cases.push_back({ parsed(R"({"day":"2026-01-04","zones":[]})"), {},
        "Electricity board returned \"2026-01-04\" instead of 2026-01-05.", false });
    cases.push_back(
        { parsed(R"({"day":"2026-01-05"})"), "Electricity board returned an invalid response.", {}, false });
    cases.push_back(
        { parsed(R"({"day":5,"zones":[]})"), "Electricity board returned an invalid response.", {}, false });
    cases.push_back({ parsed("null"), "Electricity board returned an invalid response.", {}, false });
    cases.push_back({ parsed(R"({"day":"2026-01-05","sample":"yes","zones":[]})"), {}, {}, true });
    for (auto& c : cases) {
        BoardAcquisition acquisition;
        auto kept = acquisition.dated(c.fetched, "Electricity board", "day", board_day);
        EXPECT_EQ(kept.has_value(), c.kept);
        EXPECT_EQ(acquisition.errors, c.error ? std::vector<std::string> { *c.error } : std::vector<std::string> {});
        EXPECT_EQ(acquisition.notes, c.note ? std::vector<std::string> { *c.note } : std::vector<std::string> {});
    }
}

TEST(BoardInputs, HeldPricesForTheDayStayWithoutARequest)
{
    BoardProxy proxy;
    for (std::string sample : { "", R"(,"sample":false)", R"(,"sample":1)" }) {
        BoardInputs inputs { .day = board_day };
        inputs.prices = parsed(R"({"date":"2026-01-05")" + sample + "}");
        auto acquisition = inputs.acquire_with(parsed(R"({"day":"2026-01-05","zones":[]})"));
        EXPECT_EQ(acquisition, BoardAcquisition {});
        EXPECT_EQ(*inputs.prices, parsed(R"({"date":"2026-01-05")" + sample + "}"));
        EXPECT_TRUE(inputs.published);
    }
    EXPECT_EQ(proxy.asked("power/latest?date=2026-01-05"), 0u);
}

TEST(BoardInputs, SampleOrOtherDayPricesAreFetchedAgain)
{
    BoardProxy proxy;
    BoardInputs inputs { .day = board_day };
    inputs.prices = parsed(R"({"date":"2026-01-05","sample":true,"zones":[]})");
    auto acquisition = inputs.acquire_with(ampora::fail("The provider could not be reached."));
    EXPECT_EQ(proxy.asked("power/latest?date=2026-01-05"), 1u);
    ASSERT_TRUE(inputs.prices);
    EXPECT_EQ((*inputs.prices)["date"], "2026-01-05");
    EXPECT_FALSE(inputs.published);
    EXPECT_EQ(acquisition.errors, std::vector<std::string> { "Electricity board: The provider could not be reached." });

    proxy.proxy().answer("power/latest?date=2026-01-05", { .body = R"({"date":"2026-01-04","zones":[]})" });
    BoardInputs stale { .day = board_day };
    stale.prices = parsed(R"({"date":"2026-01-03","zones":[]})");
    auto noted = stale.acquire_with(parsed(R"({"day":"2026-01-05","zones":[]})"));
    EXPECT_FALSE(stale.prices);
    EXPECT_EQ(noted.notes, std::vector<std::string> { "Zone prices returned \"2026-01-04\" instead of 2026-01-05." });
    EXPECT_NE(stale.companion_input().find(R"("prices":null)"), std::string::npos);
}

TEST(BoardInputs, AcquireFetchesThePublishedBoardFromTheProxy)
{
    BoardProxy proxy;
    BoardInputs inputs { .day = board_day };
    auto acquisition = inputs.acquire();
    EXPECT_EQ(acquisition, BoardAcquisition {});
    ASSERT_TRUE(inputs.published);
    EXPECT_EQ((*inputs.published)["day"], board_day);
    EXPECT_EQ(proxy.asked("entsoe/board?date=2026-01-05"), 1u);
}

TEST(BoardInputs, ThePublishedBoardIsKeptBeforeTheDirectOne)
{
    BoardInputs inputs { .day = board_day };
    inputs.published = parsed(R"({"day":"2026-01-05","n":1})");
    inputs.direct = parsed(R"({"day":"2026-01-05","n":2})");
    std::vector<std::pair<int, energy_hourly::Route>> kept;
    auto record = [&](const json::Value& board, energy_hourly::Route route) -> std::optional<std::string> {
        kept.emplace_back(board["n"].get<int>(), route);
        return "warned " + std::to_string(board["n"].get<int>());
    };
    EXPECT_EQ(inputs.record_boards(record), (std::vector<std::string> { "warned 1", "warned 2" }));
    EXPECT_EQ(kept,
        (std::vector<std::pair<int, energy_hourly::Route>> {
            { 1, energy_hourly::Route::Published }, { 2, energy_hourly::Route::Direct } }));
    inputs.direct = parsed(R"({"day":"2026-01-04","n":2})");
    inputs.published = parsed("[1]");
    kept.clear();
    EXPECT_TRUE(inputs.record_boards(record).empty());
    EXPECT_TRUE(kept.empty());
}

TEST(BoardAssembly, TheCompanionGetsTheInputObjectAndNothingElse)
{
    ampora::fakes::FakeEnergyProvider companion;
    companion.set(".market-board.out", R"({"warnings":[],"zones":[]})");
    ::setenv("ENTSOE_API_KEY", "canary-4711", 1);
    BoardInputs inputs { .day = board_day };
    inputs.gas = parsed(R"({ "b": 1, "a": [1, 2] })");
    auto board = inputs.assemble(no_store());
    ::unsetenv("ENTSOE_API_KEY");
    ASSERT_TRUE(board) << board.error().message;
    EXPECT_EQ(companion.arguments(), std::vector<std::string> { "market-board" });
    EXPECT_EQ(companion.recorded(".stdin"),
        R"({"gas":{"b":1,"a":[1,2]},"lng":null,"prices":null,"directPrices":null,"direct":null,)"
        R"("published":null,"latestDay":null,"day":"2026-01-05"})");
    std::string environment = companion.recorded(".env");
    EXPECT_EQ(environment.find("canary-4711"), std::string::npos);
    EXPECT_EQ(environment.find("HOME="), std::string::npos);
    EXPECT_EQ(
        companion.recorded(".cwd"), std::filesystem::canonical(std::filesystem::temp_directory_path()).string() + "\n");
}

TEST(BoardAssembly, AnswersAndTheirTexts)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> steering;
        std::string expected;
    };
    const std::string failed = "Could not assemble the saved market board.";
    std::vector<Case> cases = {
        { "fails after a valid board", { { ".out", R"({"warnings":[]})" }, { ".exit", "1" } }, failed },
        { "answers before reading", { { ".out", R"({"warnings":[]})" }, { ".early", "" } }, failed },
        { "prints nothing", {}, "Invalid saved market board: " },
        { "prints null", { { ".out", "null" } }, "Invalid saved market board: invalid type: null, expected a map" },
        { "prints a list", { { ".out", "[1]" } },
            "Invalid saved market board: invalid type: sequence, expected a map" },
        { "floods", { { ".out", "{" }, { ".flood", "" } }, failed },
        { "hangs", { { ".out", "{}" }, { ".hang", "" } }, failed },
    };
    for (const auto& c : cases) {
        ampora::fakes::FakeEnergyProvider companion;
        for (const auto& [suffix, content] : c.steering)
            companion.set(suffix, content);
        BoardInputs inputs { .day = board_day };
        inputs.gas = json::Value(std::string(1 << 20, 'g'));
        auto board = inputs.assemble(no_store(), { .time = std::chrono::milliseconds(2000), .output = 1 << 16 });
        ASSERT_FALSE(board) << c.name;
        EXPECT_TRUE(board.error().message.starts_with(c.expected)) << c.name << ": " << board.error().message;
    }
}

TEST(BoardAssembly, AMissingCompanionCannotStart)
{
    ampora::fakes::FakeEnergyProvider companion;
    std::filesystem::remove(companion.program());
    BoardInputs inputs { .day = board_day };
    auto board = inputs.assemble(no_store());
    ASSERT_FALSE(board);
    EXPECT_TRUE(board.error().message.starts_with("Could not start the market board reader: No such file or directory"))
        << board.error().message;
    EXPECT_FALSE(companion.ran());
}

TEST(BoardAssembly, HourlyWarningsJoinAListAndAreDroppedOtherwise)
{
    auto warn = [](const json::Value&, energy_hourly::Route) -> std::optional<std::string> {
        return "Ampora could not save the hourly readings for 2026-01-05. disk full";
    };
    struct Case {
        std::string answer;
        std::string written;
    };
    std::vector<Case> cases = {
        { R"({"warnings":[]})",
            R"({"warnings":["Ampora could not save the hourly readings for 2026-01-05. disk full"]})" },
        { R"({"zones":[]})", R"({"zones":[],"warnings":null})" },
        { R"({"warnings":"x"})", R"({"warnings":"x"})" },
    };
    for (const auto& c : cases) {
        ampora::fakes::FakeEnergyProvider companion;
        companion.set(".out", c.answer);
        BoardInputs inputs { .day = board_day };
        inputs.published = parsed(R"({"day":"2026-01-05","zones":[]})");
        auto board = inputs.assemble(warn);
        ASSERT_TRUE(board) << board.error().message;
        EXPECT_EQ(json::write(*board), c.written);
    }
}

}
}

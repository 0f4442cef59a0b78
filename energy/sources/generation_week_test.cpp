// Tests of daily totals, the choice between direct and proxy boards, and the week's counts.
#include "energy/services/proxy_settings.h"
#include "energy/sources/generation_week.h"

#include "energy/services/proxy_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace quillon_lib::energy_snapshot::generation {
namespace {

const std::vector<std::string> week_days
    = { "2026-11-25", "2026-11-26", "2026-11-27", "2026-11-28", "2026-11-29", "2026-11-30", "2026-12-01" };

Zone zone_of(std::string code, std::vector<std::string> countries,
    std::vector<std::pair<std::string, std::optional<double>>> types, std::string coverage = "complete")
{
    return { std::move(code), std::move(countries), std::move(coverage), std::move(types) };
}

Zone austria() { return zone_of("AT", { "AT" }, { { "A", 1000 }, { "B", 500 }, { "A-consumption", 200 } }); }

Board board_of(std::string day, std::vector<Zone> zones) { return { std::move(day), std::move(zones), false }; }

std::vector<Board> every_day(const std::function<std::vector<Zone>(size_t)>& zones)
{
    std::vector<Board> boards;
    for (size_t i = 0; i < week_days.size(); ++i)
        boards.push_back(board_of(week_days[i], zones(i)));
    return boards;
}

std::vector<Country> countries_of(std::vector<std::string> codes)
{
    std::vector<Country> countries;
    for (auto& code : codes)
        countries.push_back(Country { .code = std::move(code) });
    return countries;
}

// A loader answering from a map of boards by day and counting its calls.
struct CountingLoader {
    std::map<std::string, DayLoad> boards;
    std::atomic<int> calls = 0;

    DayLoader loader()
    {
        return [this](std::string_view day) -> DayLoad {
            ++calls;
            auto found = boards.find(std::string(day));
            if (found == boards.end())
                return std::optional<Board>();
            return found->second;
        };
    }
};

std::vector<Zone> italy(size_t counted, size_t reporting)
{
    const std::vector<std::string> codes
        = { "IT-NORTH", "IT-CNORTH", "IT-CSOUTH", "IT-SOUTH", "IT-Calabria", "IT-Sardinia", "IT-Sicily" };
    std::vector<Zone> zones;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i < counted)
            zones.push_back(zone_of(codes[i], { "IT" }, { { "A", 100 } }));
        else if (i < reporting)
            zones.push_back(zone_of(codes[i], { "IT" }, { { "A", std::nullopt } }));
    }
    return zones;
}

TEST(GenerationWeek, DirectBoardsForEveryDayNeedNoDownload)
{
    auto countries = countries_of({ "AT" });
    countries[0].metrics.push_back({ "earlier", "", 1, "", "" });
    CountingLoader loader;
    auto week = attach_week_with(
        countries, "2026-12-01", every_day([](size_t) { return std::vector { austria() }; }), loader.loader());
    ASSERT_TRUE(week) << week.error().message;
    EXPECT_EQ(loader.calls, 0);
    ASSERT_TRUE(countries[0].generationWeek);
    const auto& days = *countries[0].generationWeek;
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days.front().date, "2026-11-25");
    EXPECT_EQ(days.back(), (GenerationDay { "2026-12-01", 36.0, 1, 1, Coverage::Complete, entsoe_generation_page() }));
    ASSERT_EQ(countries[0].metrics.size(), 2u);
    EXPECT_EQ(countries[0].metrics[1],
        (Metric { "weeklyGeneration", "Seven-day reported electricity generation", 252.0, "GWh", "generationWeek" }));
    EXPECT_EQ(week->source_name, "Direct ENTSO-E API");
    EXPECT_EQ(week->source.url, entsoe_generation_page());
    EXPECT_NE(
        week->source.attribution.find("Reporting window: 2026-11-25 through 2026-12-01 inclusive."), std::string::npos);
    EXPECT_EQ(week->days_with_readings, 7);
    EXPECT_EQ(week->countries_with_totals, 1);
    EXPECT_TRUE(week->end_day_has_readings);
}

TEST(GenerationWeek, WithoutDirectBoardsEveryDayIsLoaded)
{
    auto countries = countries_of({ "DE", "AT", "GB" });
    CountingLoader loader;
    for (const auto& day : week_days)
        loader.boards[day]
            = std::optional<Board>(board_of(day, { austria(), zone_of("DE-LU", { "DE", "LU" }, { { "A", 1 } }) }));
    auto week = attach_week_with(countries, "2026-12-01", std::nullopt, loader.loader());
    ASSERT_TRUE(week) << week.error().message;
    EXPECT_EQ(loader.calls, 7);
    EXPECT_EQ(week->source_name, "Morvane dated API");
    EXPECT_EQ(week->source.url, proxy_url("entsoe/board?date=2026-12-01"));
    EXPECT_EQ((*countries[0].generationWeek)[3].coverage, Coverage::SharedArea);
    EXPECT_EQ((*countries[1].generationWeek)[3].gwh, 36.0);
    EXPECT_EQ((*countries[1].generationWeek)[3].sourceUrl, proxy_url("entsoe/board?date=2026-11-28"));
    EXPECT_EQ((*countries[2].generationWeek)[3].coverage, Coverage::OutsideCoverage);
    EXPECT_EQ(week->countries_with_totals, 1);
    EXPECT_TRUE(countries[0].metrics.empty());

    auto nobody = countries_of({});
    CountingLoader unused;
    auto empty = attach_week_with(nobody, "2026-12-01", std::nullopt, unused.loader());
    ASSERT_TRUE(empty);
    EXPECT_EQ(unused.calls, 0);
    EXPECT_EQ(empty->days_with_readings, 0);
}

TEST(GenerationWeek, ATypeSeenOnceIsExpectedEveryDay)
{
    auto countries = countries_of({ "AT" });
    CountingLoader loader;
    auto direct = every_day([](size_t i) {
        Zone zone = austria();
        if (i == 2)
            zone.dailyGenerationByTypeMw.emplace_back("C", 10);
        return std::vector { zone };
    });
    auto week = attach_week_with(countries, "2026-12-01", direct, loader.loader());
    ASSERT_TRUE(week);
    // Every day but the one with C lacks a type; those days ask the loader, which has nothing.
    EXPECT_EQ(loader.calls, 6);
    const auto& days = *countries[0].generationWeek;
    EXPECT_EQ(days[2].gwh, (1500.0 + 10) * 24 / 1000);
    EXPECT_EQ(days[0].coverage, Coverage::Partial);
    EXPECT_EQ(days[0].sourceUrl, entsoe_generation_page());
    EXPECT_EQ(week->countries_with_totals, 0);
}

TEST(GenerationWeek, DirectAgainstProxyPartialDays)
{
    struct Case {
        size_t direct_counted, proxy_counted;
        bool direct_chosen;
    };
    for (const Case& c : std::vector<Case> { { 2, 3, false }, { 3, 3, true }, { 6, 0, true } }) {
        auto countries = countries_of({ "IT" });
        CountingLoader loader;
        for (const auto& day : week_days)
            loader.boards[day] = std::optional<Board>(board_of(day, italy(c.proxy_counted, 7)));
        auto week = attach_week_with(
            countries, "2026-12-01", every_day([&](size_t) { return italy(c.direct_counted, 7); }), loader.loader());
        ASSERT_TRUE(week);
        const GenerationDay& last = countries[0].generationWeek->back();
        EXPECT_EQ(last.coverage, Coverage::Partial);
        EXPECT_EQ(last.expectedZones, 7u);
        EXPECT_EQ(last.completeZones, c.direct_chosen ? c.direct_counted : c.proxy_counted);
        EXPECT_EQ(last.sourceUrl == entsoe_generation_page(), c.direct_chosen);
        EXPECT_EQ(week->days_with_readings, 0);
    }
}

TEST(GenerationWeek, AFailedLastDay)
{
    auto countries = countries_of({ "AT" });
    CountingLoader loader;
    for (const auto& day : week_days)
        loader.boards[day] = std::optional<Board>(board_of(day, { austria() }));
    loader.boards["2026-12-01"] = ampora::fail("The provider timed out.");
    loader.boards["2026-11-30"] = std::optional<Board>();
    auto week = attach_week_with(countries, "2026-12-01", std::nullopt, loader.loader());
    ASSERT_TRUE(week);
    EXPECT_TRUE(week->end_day_failed);
    EXPECT_FALSE(week->end_day_has_readings);
    EXPECT_EQ(week->days_with_readings, 5);
    EXPECT_EQ(countries[0].generationWeek->back().coverage, Coverage::Unavailable);

    auto throwing = countries_of({ "AT" });
    auto failed = attach_week_with(throwing, "2026-12-01", std::nullopt,
        [](std::string_view) -> DayLoad { throw std::runtime_error("worker broke"); });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->end_day_failed);
}

TEST(GenerationWeek, DaysThatCannotBeFormed)
{
    auto countries = countries_of({ "AT" });
    CountingLoader loader;
    EXPECT_FALSE(attach_week_with(countries, "2026-13-01", std::nullopt, loader.loader()));
    EXPECT_FALSE(countries[0].generationWeek);
}

TEST(GenerationWeek, DailyTotalCases)
{
    ExpectedTypes types = { { "DK1", { "A" } }, { "DK2", { "A" } }, { "AT", { "A" } } };
    struct Case {
        std::string name, code;
        Board board;
        Coverage coverage;
        uint64_t complete, expected;
    };
    std::vector<Case> cases = {
        { "DK 2 of 2", "DK",
            board_of(
                "2026-12-01", { zone_of("DK1", { "DK" }, { { "A", 1 } }), zone_of("DK2", { "DK" }, { { "A", 1 } }) }),
            Coverage::Complete, 2, 2 },
        { "DK missing", "DK", board_of("2026-12-01", { zone_of("DK1", { "DK" }, { { "A", 1 } }, "missing") }),
            Coverage::Missing, 0, 2 },
        { "negative", "AT", board_of("2026-12-01", { zone_of("AT", { "AT" }, { { "A", -1 } }) }), Coverage::Partial, 0,
            1 },
        { "twice", "AT",
            board_of(
                "2026-12-01", { zone_of("AT", { "AT" }, { { "A", 1 } }), zone_of("AT", { "AT" }, { { "A", 1 } }) }),
            Coverage::Partial, 0, 1 },
        { "shared", "AT", board_of("2026-12-01", { zone_of("AT", { "AT", "DE" }, { { "A", 1 } }) }),
            Coverage::SharedArea, 0, 1 },
        { "listed only by the board", "XK", board_of("2026-12-01", { zone_of("XK", { "XK" }, { { "B", 1 } }) }),
            Coverage::Partial, 0, 1 },
        { "another day", "AT", board_of("2026-11-30", { austria() }), Coverage::Unavailable, 0, 1 },
    };
    for (const auto& c : cases) {
        auto day = daily_total(c.code, "2026-12-01", &c.board, types);
        EXPECT_EQ(day.coverage, c.coverage) << c.name;
        EXPECT_EQ(day.completeZones, c.complete) << c.name;
        EXPECT_EQ(day.expectedZones, c.expected) << c.name;
    }
}

TEST(GenerationBoard, ReaderTakesIntegersAndNullAndRefusesWrongTypes)
{
    auto board = parse_board(R"({"day":"2026-12-01","other":1,"zones":[{"code":"AT","countries":["AT"],"coverage":"x",)"
                             R"("dailyGenerationByTypeMw":{"A":5,"B":null,"C":1.5}}]})");
    ASSERT_TRUE(board) << board.error().message;
    EXPECT_FALSE(board->sample);
    EXPECT_EQ(board->zones[0].dailyGenerationByTypeMw,
        (std::vector<std::pair<std::string, std::optional<double>>> {
            { "A", 5 }, { "B", std::nullopt }, { "C", 1.5 } }));
    EXPECT_FALSE(parse_board(R"({"day":"2026-12-01"})"));
    EXPECT_FALSE(parse_board(R"({"day":"2026-12-01","zones":[],"sample":"yes"})"));
    EXPECT_FALSE(parse_board(R"({"day":"2026-12-01","zones":[{"code":"AT","countries":["AT"],"coverage":"x"}]})"));
}

}
}

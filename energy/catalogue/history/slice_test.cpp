// The board-row filter, the day index reader and the slice of one capture.
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/slice.h"

#include "tests/support/capture_generator.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy::history {
namespace {

namespace json = ampora::json;
using energy_snapshot::testing::generated_capture;

// Both ends belong to the period: a reading of 2024-03-31T23:00Z is expected to stay, one of
// 2024-04-01 to go.
const Period march { "2024-03-01", "2024-03-31" };

TEST(BoardRowFilter, KeepsTheIdentifierAndReadingsDatedInThePeriod)
{
    // The day is the first ten bytes of a period. In "split" the é comes after them and the
    // reading stays; in "cut" the tenth byte falls inside the two-byte é, so there is no day to
    // compare. "short" lacks a digit, "number" is no text, and "name" and "plain" are no readings
    // at all.
    json::Value row = json::read(R"({"code":"AT","price":{"period":"2024-03-05"},"load":{"period":"2024-02-01T00:00Z"},
        "name":"Austria","short":{"period":"2024-03-5"},"late":{"period":"2024-04-01"},"end":{"period":"2024-03-31T23:00Z"},
        "split":{"period":"2024-03-05\u00e9"},"cut":{"period":"2024-03-0\u00e9"},"number":{"period":5},"plain":7})")
                          .value();
    // The second argument names the key that stays although it holds no period.
    filter_board_row(row, "code", march);
    EXPECT_EQ(json::write(row),
        R"({"code":"AT","price":{"period":"2024-03-05"},"end":{"period":"2024-03-31T23:00Z"},"split":{"period":"2024-03-05é"}})");

    // The 7 among the zones is no row and has to be passed over without an error.
    json::Value board = json::read(R"({"zones":[7,{"code":"AT","load":{"period":"2024-02-01"}},
        {"code":"AT","price":{"period":"2024-03-05"}}],"borders":[{"id":"AT-DE","flow":{"period":"2024-03-02"}}]})")
                            .value();
    // The first row of the place is the row, even when nothing of it is left.
    EXPECT_FALSE(board_row(board, Scope::Zone, "AT", march));
    // Borders are matched by "id", where zones are matched by "code".
    EXPECT_EQ(json::write(*board_row(board, Scope::Border, "AT-DE", march)),
        R"({"id":"AT-DE","flow":{"period":"2024-03-02"}})");
    // The zone AT must not answer for a country AT, and a board that is an array instead of an
    // object gives no row rather than a failure.
    EXPECT_FALSE(board_row(board, Scope::Country, "AT", march));
    EXPECT_FALSE(board_row(json::Value::array(), Scope::Zone, "AT", march));
}

TEST(DateIndexReader, ReadsRevisionAndDaysOnly)
{
    // The unknown "extra" is skipped, and the unsorted days with one repeated come out as a set of
    // two.
    auto index = read_date_index(R"({"extra":[1],"days":["2024-03-02","2024-03-01","2024-03-02"],"revision":"1:2"})");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->revision, "1:2");
    EXPECT_EQ(index->days, (std::set<std::string> { "2024-03-01", "2024-03-02" }));
    // In turn: no revision, no days, a day that is no text, a revision given twice, a number, text
    // that is no JSON, and an array in place of the object.
    for (const char* bad : { R"({"days":[]})", R"({"revision":"r"})", R"({"revision":"r","days":[1]})",
             R"({"revision":"r","revision":"s","days":[]})", "7", "not json", R"(["r",["2024-03-01"]])" })
        EXPECT_FALSE(read_date_index(bad)) << bad;
    EXPECT_TRUE(read_date_index(R"({"days":[]})").error().message.starts_with("missing field `revision`"));
}

TEST(DateIndex, HoldsEveryDayTheCaptureCarries)
{
    auto capture = generated_capture("2024-03-05", {}, true);
    // A source's date goes into the day set as it stands, even when it is no date, while the
    // board's cut-off "2024-03-0" below is left out.
    capture.sources[1].date = "odd";
    capture.feedResults[0].reportedDate = "2024-03-04";
    capture.countries[0].generationWeek->push_back({ "2024-02-28" });
    (*capture.marketBoard)["zones"][0]["short"] = { { "period", "2024-03-0" } };
    (*capture.marketBoard)["borders"][0]["flow"]["period"] = "2024-03-07T00:00Z";
    // 2024-03-07T00:00Z is reduced to its day, and 2024-03-05 appears once however many parts of
    // the capture carry it.
    EXPECT_EQ(capture_days(capture),
        (std::set<std::string> { "2024-02-28", "2024-03-04", "2024-03-05", "2024-03-07", "odd" }));
}

TEST(Slice, CutsACountryCaptureToThePeriod)
{
    auto capture = generated_capture("2024-03-05");
    capture.sources.push_back({ "prices", "Prices", "2024-02-01", "u", false, "" });
    // This result shares its key with the source added above, but that source is itself dropped
    // for its February date, so the key cannot save the result.
    capture.feedResults.push_back(
        { std::nullopt, "2024-02-01", std::nullopt, "prices", energy_snapshot::FeedStatus::Partial, "" });
    // With neither a reported day nor a requested day in the capture, the kept "entsoe" source is
    // the one thing that holds this result.
    capture.feedResults.push_back(
        { std::nullopt, std::nullopt, std::nullopt, "entsoe", energy_snapshot::FeedStatus::Partial, "" });
    // The capture is copied into the call, so its own fields can still be compared with the slice
    // afterwards.
    auto cut = slice(capture, Scope::Country, "DE", march);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->capturedAt, capture.capturedAt);
    ASSERT_TRUE(cut->country);
    EXPECT_EQ(cut->country->code, "DE");
    // The price metric's source is dated outside the period.
    ASSERT_EQ(cut->country->metrics.size(), 1u);
    EXPECT_EQ(cut->country->metrics[0].key, "load");
    EXPECT_EQ(cut->sources.size(), 2u);
    // The feed without a reported day stays for its source's key; the February one goes.
    EXPECT_EQ(cut->feedResults.size(), 2u);
    EXPECT_FALSE(cut->requestedDay);
    ASSERT_TRUE(cut->boardRow);

    // Written out and read back, so that the order of the keys is checked as well as their
    // presence.
    json::TextWriter out(json::Layout::Compact);
    write(out, *cut);
    auto written = json::read(out.text()).value();
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
        (std::vector<std::string> { "capturedAt", "country", "sources", "feedResults", "requestedDay", "boardRow" }));
    // The reading's period is an interval; its leading 2024-03-05 places it in March, and the text
    // stays whole.
    EXPECT_EQ(
        json::write(written["boardRow"]), R"({"code":"DE","load":{"period":"2024-03-05T00:00Z/P1D","value":41000.0}})");
}

TEST(Slice, TableOfPlacesAndPeriods)
{
    auto dated = generated_capture("2024-03-05", {}, true);
    // Dated in 2023 and without a source of its key, this result can stay through the requested
    // day alone. Together with the generated one it makes the two feeds expected for DE.
    dated.feedResults.push_back(
        { std::nullopt, "2023-01-01", std::nullopt, "other", energy_snapshot::FeedStatus::Partial, "" });
    struct Case {
        Scope scope;
        std::string place;
        Period period;
        bool sliced;
        size_t sources, feeds;
        bool country, board;
    };
    // XX and Z9 give no slice although the requested day lies in March, as that day alone is not a
    // reading of the place. Zones and borders expect no sources or feeds, which are gathered for a
    // country. The one-day period 2024-03-05 holds its day; the next day's holds nothing.
    const Case cases[] = {
        { Scope::Country, "DE", march, true, 2, 2, true, true },
        // Outside the period nothing is left, although the country matched.
        { Scope::Country, "DE", { "2024-04-01", "2024-04-30" }, false, 0, 0, false, false },
        { Scope::Country, "XX", march, false, 0, 0, false, false },
        { Scope::Zone, "Z1", march, true, 0, 0, false, true },
        { Scope::Zone, "Z9", march, false, 0, 0, false, false },
        { Scope::Border, "DE-FR", { "2024-03-05", "2024-03-05" }, true, 0, 0, false, true },
        { Scope::Border, "DE-FR", { "2024-03-06", "2024-03-06" }, false, 0, 0, false, false },
    };
    for (const auto& c : cases) {
        auto cut = slice(dated, c.scope, c.place, c.period);
        // An assertion rather than an expectation: the remaining checks read through the optional.
        ASSERT_EQ(cut.has_value(), c.sliced) << c.place << " " << c.period.from;
        if (!cut)
            continue;
        EXPECT_EQ(cut->sources.size(), c.sources) << c.place;
        // A requested day inside the period keeps every feed result, those dated elsewhere too.
        EXPECT_EQ(cut->feedResults.size(), c.feeds) << c.place;
        EXPECT_EQ(cut->country.has_value(), c.country) << c.place;
        EXPECT_EQ(cut->boardRow.has_value(), c.board) << c.place;
        EXPECT_EQ(cut->requestedDay.has_value(), c.period.holds("2024-03-05")) << c.place;
    }
}

TEST(Slice, GenerationInThePeriodKeepsItsSourceAlone)
{
    auto capture = generated_capture("2024-03-05");
    capture.marketBoard.reset();
    // The generation week's own source is moved to January too, so its date cannot be what keeps
    // it. With the board and the feed results gone, the generation days are all that is left to
    // make a slice.
    for (auto& source : capture.sources)
        source.date = "2024-01-01";
    capture.feedResults.clear();
    auto cut = slice(capture, Scope::Country, "DE", march);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->sources.size(), 1u);
    EXPECT_EQ(cut->sources[0].key, "generationWeek");
    // The kept source does not vouch for metrics: they need a source dated inside the period, and
    // none is.
    EXPECT_TRUE(cut->country->metrics.empty());
    EXPECT_FALSE(cut->boardRow);
}

}
}

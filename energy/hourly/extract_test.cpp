// Market boards read into hourly days: the order of the checks and what a zone or border keeps.
#include "energy/hourly/extract.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_hourly {
namespace {

using ampora::json::Value;

// Builds one valid board and alters it to test extraction. The helpers produce hour stamps,
// 24-entry lists, a zone and a whole board; the tests then break single parts and check either the
// error message or what survives. The base zone already holds some entries that must be dropped,
// so even the unaltered board exercises the filtering. The last two tests call the series rule and
// the reported-hour check directly.
constexpr int64_t board_midnight_ms = 1773446400000; // 2026-03-14

// A shift moves all stamps by the same number of milliseconds, and a smaller count makes the list
// too short; either must get a zone dropped.
Value board_hours(int64_t shift = 0, size_t count = hours_per_day)
{
    Value hours = Value::array();
    for (size_t i = 0; i < count; ++i)
        hours.push_back(board_midnight_ms + shift + static_cast<int64_t>(i) * 3'600'000);
    return hours;
}

// One chosen value followed by nulls, so a test can look at hour 0 and know the rest is absent.
Value board_list(Value first, size_t count = hours_per_day)
{
    Value list = Value::array();
    list.push_back(std::move(first));
    while (list.size() < count)
        list.push_back(nullptr);
    return list;
}

// Of these values, the empty and numeric countries, the empty fetchedAt, the tidal group and B01
// with its 25 entries must not survive extraction.
Value board_zone(std::string code)
{
    return Value { { "code", code }, { "hours", board_hours() }, { "countries", { "FR", "", 3 } },
        { "publishedAt", "P" }, { "fetchedAt", "" }, { "loadMw", board_list(5) },
        { "generationMw", { { "wind", board_list(1.5) }, { "tidal", board_list(9) } } },
        { "generationByTypeMw", { { "B19", board_list(2) }, { "B01", board_list(2, 25) } } },
        { "priceCurrency", "EUR" }, { "hourlyPriceEur", board_list(-3) } };
}

// The reverse flow is null throughout, which is still a valid series, so this border has to be
// kept.
Value a_board()
{
    return Value { { "day", "2026-03-14" }, { "version", 1 }, { "zones", { board_zone("FR") } },
        { "borders",
            { Value { { "id", "FR>ES" }, { "from", "FR" }, { "to", "ES" }, { "hours", board_hours() },
                { "forwardMw", board_list(4) }, { "reverseMw", board_list(nullptr) } } } } };
}

TEST(HourlyExtract, ChecksRunInOrder)
{
    ampora::ManualClock clock;
    // Starts from a fresh valid board each time, so changes don't leak between rows. A discarded
    // value means that the key is removed.
    auto with = [](std::initializer_list<std::pair<const char*, Value>> changes) {
        Value board = a_board();
        for (const auto& [key, value] : changes) {
            if (value.is_discarded())
                board.erase(key);
            else
                board[key] = value;
        }
        return board;
    };
    Value gone = Value::value_t::discarded;
    struct Case {
        Value board;
        std::string error;
    };
    // The first row breaks two rules at once to show that the sample check comes before the
    // version check. The row with 1.0 shows that the version must be an integer, not just equal to
    // one.
    for (const Case& c : std::initializer_list<Case> {
             { with({ { "sample", true }, { "version", 2 } }), "The board contains sample data." },
             { Value::array(), "The board has no day." },
             { with({ { "day", gone } }), "The board has no day." },
             { with({ { "version", 2 } }), "The board has an unsupported format." },
             { with({ { "version", 1.0 } }), "The board has an unsupported format." },
             { with({ { "day", "2026-2-03" } }), "Enter a UTC day as YYYY-MM-DD." },
             { with({ { "zones", Value::object() } }), "The board has no zones." },
         }) {
        auto day = extract(c.board, Route::Published, clock);
        ASSERT_FALSE(day) << c.error;
        EXPECT_EQ(day.error().message, c.error);
    }
    // An explicit false for sample and a board without borders are both accepted.
    EXPECT_TRUE(extract(with({ { "sample", false }, { "borders", gone } }), Route::Published, clock));
}

TEST(HourlyExtract, KeepsWhatAZoneAndBorderMayHold)
{
    ampora::ManualClock clock;
    clock.set(std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 14 } + std::chrono::hours { 9 });
    Value board = a_board();
    Value shifted = board_zone("LATE");
    // Still 24 valid stamps, but each is one hour late.
    shifted["hours"] = board_hours(3'600'000);
    Value short_zone = board_zone("SHORT");
    short_zone["hours"] = board_hours(0, 23);
    Value float_hours = board_zone("FLOAT");
    // The correct stamp for hour 3, 1773446400000 + 3 * 3,600,000, but stored as a float.
    float_hours["hours"][3] = 1773457200000.0;
    // Just the two things a zone can't do without, to show that the rest is optional.
    Value bare = Value { { "code", "BARE" }, { "hours", board_hours() } };
    Value lowercase = board_zone("EURO");
    lowercase["priceCurrency"] = "eur";
    // The text spoils the whole load series, yet the zone itself must remain.
    lowercase["loadMw"] = board_list("x");
    board["zones"].push_back(shifted);
    board["zones"].push_back(short_zone);
    board["zones"].push_back(float_hours);
    board["zones"].push_back(bare);
    board["zones"].push_back(lowercase);
    board["zones"].push_back(Value { { "code", "" }, { "hours", board_hours() } });
    Value text_border = board["borders"][0];
    text_border["id"] = "FR>DE";
    // A single text entry makes the reverse series invalid, which must drop the entire border.
    text_border["reverseMw"] = board_list("text");
    board["borders"].push_back(text_border);

    auto day = extract(board, Route::Direct, clock);
    ASSERT_TRUE(day) << day.error().message;
    EXPECT_EQ(day->updated_at, "2026-03-14T09:00:00.000Z");
    // 23 hours of 3,600,000 ms after midnight.
    EXPECT_EQ(day->hours[23], board_midnight_ms + 82'800'000);
    std::vector<std::string> codes;
    for (const auto& [code, zone] : day->zones)
        codes.push_back(code);
    // The map yields its codes sorted. LATE, SHORT, FLOAT and the zone with an empty code are
    // gone.
    EXPECT_EQ(codes, (std::vector<std::string> { "BARE", "EURO", "FR" }));

    const HourlyZone& fr = day->zones.at("FR");
    EXPECT_EQ(fr.countries, std::vector<std::string> { "FR" });
    EXPECT_EQ(fr.source, Route::Direct);
    EXPECT_EQ(fr.published_at, "P");
    EXPECT_FALSE(fr.fetched_at);
    EXPECT_EQ(fr.load_mw[0], 5.0);
    // One entry per known group, although the board gave just wind and the unknown tidal.
    EXPECT_EQ(fr.generation_mw.size(), 8u);
    EXPECT_EQ(fr.generation_mw.at("wind")[0], 1.5);
    EXPECT_FALSE(fr.generation_mw.contains("tidal"));
    ASSERT_TRUE(fr.generation_by_type_mw);
    // B19 alone is left, since B01 had 25 entries.
    EXPECT_EQ(fr.generation_by_type_mw->size(), 1u);
    EXPECT_EQ(fr.price_eur.value()[0], -3.0);
    EXPECT_FALSE(fr.storage_charging_mw);

    const HourlyZone& bare_zone = day->zones.at("BARE");
    // The groups are filled in even when the board has no generation at all, while production
    // types stay absent.
    EXPECT_EQ(bare_zone.generation_mw.size(), 8u);
    EXPECT_FALSE(bare_zone.generation_by_type_mw);
    EXPECT_FALSE(day->zones.at("EURO").price_eur);
    EXPECT_FALSE(day->zones.at("EURO").load_mw[0]);

    EXPECT_EQ(day->borders.size(), 1u);
    EXPECT_EQ(day->borders.at("FR>ES").forward_mw[0], 4.0);
}

TEST(HourlyExtract, SeriesAreExactly24FiniteNumbersOrNulls)
{
    // The accepted list has one number and 23 nulls; each rejected value breaks the length, the
    // entry type or the list type.
    EXPECT_TRUE(series(board_list(5)));
    EXPECT_FALSE(series(board_list(5, 23)));
    EXPECT_FALSE(series(board_list(true)));
    EXPECT_FALSE(series(board_list(Value::array())));
    EXPECT_FALSE(series(Value::object()));
}

TEST(HourlyExtract, AReportedHourIsALoadOrGroupNumber)
{
    // The zone has no code or hours and its list has two entries, which extraction would refuse
    // but this check accepts.
    Value only_wind = Value { { "day", "2026-03-14" },
        { "zones", { Value { { "generationMw", { { "wind", { nullptr, 1 } } } } } } } };
    EXPECT_TRUE(has_reported_hour(only_wind, "2026-03-14"));
    EXPECT_FALSE(has_reported_hour(only_wind, "2026-03-15"));
    Value sample = only_wind;
    sample["sample"] = true;
    EXPECT_FALSE(has_reported_hour(sample, "2026-03-14"));
    // Numbers in four places that must not count: production types, storage, prices and an unknown
    // group.
    Value elsewhere = Value { { "day", "2026-03-14" },
        { "zones",
            { Value { { "generationByTypeMw", { { "B19", { 1 } } } }, { "storageChargingMw", { 1 } },
                { "hourlyPriceEur", { 1 } }, { "generationMw", { { "tidal", { 1 } } } } } } } };
    EXPECT_FALSE(has_reported_hour(elsewhere, "2026-03-14"));
}

}
}

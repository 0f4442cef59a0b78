/*
 * These tests feed hand-made gas, electricity and price rows to the three feed adders and check
 * what each country ends up with. Each scenario starts from a new table taken from the catalogue,
 * so figures and notes from one call can't leak into the next. The checks look at metric keys in
 * order, at values and units, and at the exact note texts that explain a withheld figure. Failure
 * cases compare the whole error message, so a change of wording in an adder breaks them.
 */
#include "energy/snapshot/adders.h"

#include "energy/records/directory.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

std::vector<std::string> keys_of(const Country& country)
{
    std::vector<std::string> keys;
    for (const auto& metric : country.metrics)
        keys.push_back(metric.key);
    return keys;
}

using Keys = std::vector<std::string>;

// Fills the first two text fields with the same code and gives all rows the same figures, so only
// code, day and status can make results differ.
GasRow gas_row(std::string code, std::string day, std::string status)
{
    GasRow row { code, code, day, status };
    row.full = 50;
    row.gasInStorage = 10;
    row.sendOut = 3;
    return row;
}

TEST(FeedAdders, GasRowsGiveFiguresAndStatusNotes)
{
    CountryTable table = catalogue().value();
    // One row per status: C gives figures, E gives a note that they are estimated, and N gives a
    // note but no metrics. The UK row must land on the table's GB entry.
    GasFeed feed { "2026-01-05",
        { gas_row("AT", "2026-01-05", "C"), gas_row("BE", "2026-01-05", "E"), gas_row("UK", "2026-01-05", "N") },
        false };
    ASSERT_TRUE(add_gas(table, feed, GasKind::Storage));
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(keys_of(table.at("AT")), (Keys { "storageFill", "storageVolume" }));
    EXPECT_EQ(table.at("AT").metrics[0].source, "storage");
    EXPECT_EQ(table.at("BE").notes, Keys { "Gas storage figures for 2026-01-05 are estimated." });
    EXPECT_EQ(table.at("GB").notes, Keys { "Gas storage has no reported data for 2026-01-05." });
    EXPECT_TRUE(table.at("GB").metrics.empty());

    // The same row fields give different metrics by kind: Lng reports send-out as its second
    // figure where Storage reports volume.
    CountryTable lng = catalogue().value();
    ASSERT_TRUE(add_gas(lng, { "2026-01-05", { gas_row("FR", "2026-01-05", "C") }, false }, GasKind::Lng));
    EXPECT_EQ(keys_of(lng.at("FR")), (Keys { "lngFill", "lngSendOut" }));
    EXPECT_EQ(lng.at("FR").metrics[1].unit, "GWh/d");
}

TEST(FeedAdders, GasFaultsFailTheFeed)
{
    // Each case breaks one rule: no rows, a row dated apart from the others, an unknown status, or
    // a code that isn't a valid country code. The CE case shows that a status must match as a
    // whole, even though C and E are each accepted for storage.
    struct Case {
        GasFeed feed;
        GasKind kind;
        std::string error;
    } cases[] = {
        { { "2026-01-05", {}, false }, GasKind::Lng, "The lng feed has no country rows" },
        { { "2026-01-05", { gas_row("AT", "2026-01-05", "C"), gas_row("BE", "2026-01-04", "C") }, false },
            GasKind::Storage, "Mixed observation dates in storage" },
        { { "2026-01-05", { gas_row("AT", "2026-01-05", "X") }, false }, GasKind::Storage,
            "Unknown Gas storage reporting status: X" },
        { { "2026-01-05", { gas_row("AT", "2026-01-05", "CE") }, false }, GasKind::Lng,
            "Unknown LNG reporting status: CE" },
        { { "2026-01-05", { gas_row("DEU", "2026-01-05", "C") }, false }, GasKind::Lng, "Invalid country code: DEU" },
    };
    for (const auto& c : cases) {
        // A new table per case keeps rows accepted before a failure, such as AT ahead of the
        // misdated BE, out of the next case.
        CountryTable table = catalogue().value();
        auto added = add_gas(table, c.feed, c.kind);
        // The streamed text names the failing case, since all cases share this line.
        ASSERT_FALSE(added) << c.error;
        EXPECT_EQ(added.error().message, c.error);
    }
}

TEST(FeedAdders, ElectricityRowsByCoverageAndZones)
{
    // The five rows differ in what holds figures back: nothing for AT, the shared DE-LU zone for
    // DE, missing zone coverage by production type for IT, load coverage below 1 for FR, and the
    // flag in the second field for BE.
    ElectricityRow full { "AT", false, 1.0, 180, 40, 0.42 };
    ElectricityRow germany { "DE", false, 1.0, 1400, 200, 0.5 };
    ElectricityRow italy { "IT", false, 1.0, 800, 300, 0.4 };
    ElectricityRow short_coverage { "FR", false, 0.999, 1200, 50, 0.3 };
    ElectricityRow partial { "BE", true, 1.0, 230, 60, 0.2 };
    CountryTable table = catalogue().value();
    ASSERT_TRUE(add_electricity(table, { "2026-01-05", { full, germany, italy, short_coverage, partial }, false }));
    EXPECT_EQ(keys_of(table.at("AT")), (Keys { "demand", "gasGeneration", "renewablesShare" }));
    // The row holds the share as a fraction and the metric holds a percentage: 0.42 becomes 42.
    EXPECT_EQ(table.at("AT").metrics[2].value, 42.0);
    EXPECT_EQ(table.at("AT").metrics[2].unit, "%");
    EXPECT_TRUE(table.at("DE").metrics.empty());
    EXPECT_EQ(table.at("DE").notes,
        Keys {
            "ENTSO-E reports Germany and Luxembourg together in DE-LU. ENTSO-E gives no separate national totals." });
    EXPECT_EQ(keys_of(table.at("IT")), Keys { "demand" });
    EXPECT_EQ(table.at("IT").notes,
        Keys { "The source gives no zone coverage by production type. Ampora cannot "
               "calculate gas-fired generation or renewable share." });
    // Coverage of 0.999 is already too low for a national total. The coverage itself is still
    // stored on the country, so readers can see how much was missing.
    EXPECT_TRUE(table.at("FR").metrics.empty());
    EXPECT_EQ(table.at("FR").loadCoverage, 0.999);
    EXPECT_EQ(table.at("FR").notes,
        Keys { "ENTSO-E load coverage is incomplete for 2026-01-05. ENTSO-E gives no national demand total." });
    EXPECT_EQ(keys_of(table.at("BE")), Keys { "demand" });
    EXPECT_EQ(table.at("BE").notes, Keys { "Production observations are incomplete for 2026-01-05." });
}

// The last argument ends up in completeLoadWeight, and an empty price or load stands for a missing
// reading.
Zone zone(std::string code, std::string country, std::optional<double> price, std::optional<double> load,
    bool complete = true)
{
    return { std::move(code), std::move(country), price, load, complete };
}

TEST(FeedAdders, NationalPricesNeedEveryZone)
{
    const std::string weights_note
        = "A national day-ahead price requires a price and a full market day of load weights for every bidding zone.";
    // Five zones with prices 10 to 50 and loads 100 to 500. Unequal loads matter here: a plain
    // average would give 30, while the weighted one gives about 36.67.
    std::vector<Zone> norway;
    for (int i = 1; i <= 5; ++i)
        norway.push_back(zone("no" + std::to_string(i), "NO", 10.0 * i, 100.0 * i));
    PriceFeed all { "2026-01-05", norway, false, "a" };
    // A country with a single zone needs no weights, so AT keeps its price of 80 without any load.
    all.zones.push_back(zone("AT", "AT", 80, std::nullopt, false));
    all.zones.push_back(zone("BE", "BE", std::nullopt, 5));
    CountryTable table = catalogue().value();
    ASSERT_TRUE(add_prices(table, all));
    ASSERT_EQ(table.at("NO").metrics.size(), 1u);
    // (10*100 + 20*200 + 30*300 + 40*400 + 50*500) / 1500
    EXPECT_DOUBLE_EQ(table.at("NO").metrics[0].value, 55000.0 / 1500.0);
    EXPECT_EQ(table.at("NO").metrics[0].unit, "€/MWh");
    EXPECT_EQ(table.at("AT").metrics[0].value, 80.0);
    // A single zone without a price gives neither a metric nor the note about weights.
    EXPECT_TRUE(table.at("BE").metrics.empty());
    EXPECT_TRUE(table.at("BE").notes.empty());

    // Dropping the fifth zone must withhold the national price instead of averaging the four that
    // remain.
    PriceFeed four { "2026-01-05", std::vector<Zone>(norway.begin(), norway.end() - 1), false, "a" };
    CountryTable partial = catalogue().value();
    ASSERT_TRUE(add_prices(partial, four));
    EXPECT_TRUE(partial.at("NO").metrics.empty());
    EXPECT_EQ(partial.at("NO").notes, Keys { weights_note });

    PriceFeed incomplete { "2026-01-05", norway, false, "a" };
    // The third zone still has a price and a load, but its load doesn't span the full market day,
    // which is enough to withhold the price.
    incomplete.zones[2].completeLoadWeight = false;
    CountryTable unweighted = catalogue().value();
    ASSERT_TRUE(add_prices(unweighted, incomplete));
    EXPECT_EQ(unweighted.at("NO").notes, Keys { weights_note });

    // The valid AT zone comes first, so the call must fail on a later zone too. Country codes are
    // case-sensitive: lowercase de is rejected.
    PriceFeed invalid { "2026-01-05", { zone("AT", "AT", 1, 1), zone("X", "de", 1, 1) }, false, "a" };
    CountryTable failing = catalogue().value();
    auto added = add_prices(failing, invalid);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "Invalid country code: de");
}

}
}

/*
 * Checks the country directory, the entry lookup, the source records and the rules for a proxy
 * base. The built-in text is parsed and compared with fixed totals, and short hand-made texts then
 * cover the line rules. The lookup cases share one table in sequence, so the entry added midway is
 * still there for the later checks and the final count.
 */
#include "energy/records/directory.h"

#include "energy/services/proxy_settings.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_snapshot {
namespace {

TEST(CountryDirectory, BuiltInTextIsTheThirtyTwoCountries)
{
    // The size is in bytes, with the "ü" of Türkiye counting as two, so an edit to the directory
    // text that changes its length must change this number too.
    EXPECT_EQ(directory_text().size(), 716u);
    auto table = catalogue();
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->size(), 32u);
    EXPECT_EQ(table->begin()->first, "AT");
    EXPECT_EQ(table->rbegin()->first, "UA");
    const Country& turkey = table->at("TR");
    EXPECT_EQ(turkey.name, "T\xC3\xBCrkiye");
    EXPECT_EQ(turkey.region, "Other Europe");
    EXPECT_EQ(table->at("GB").region, "UK & Ireland");
    // A freshly parsed table holds only codes, names and regions; the parts that captures fill
    // must start empty.
    for (const auto& [code, country] : *table) {
        EXPECT_EQ(country.code, code);
        EXPECT_TRUE(
            country.metrics.empty() && country.notes.empty() && !country.loadCoverage && !country.generationWeek);
    }
}

TEST(CountryDirectory, LinesAreReadPieceByPiece)
{
    // One text covers four rules: a carriage return before the newline, a repeated code, a fourth
    // field and an empty region.
    auto repeated = catalogue("AT,First,One\r\nAT,Second,Two\nBE,Belgium,Central-West,extra\nCH,Switzerland,\n");
    ASSERT_TRUE(repeated) << repeated.error().message;
    EXPECT_EQ(repeated->at("AT").name, "First");
    EXPECT_EQ(repeated->at("AT").region, "Two");
    EXPECT_EQ(repeated->at("BE").region, "Central-West");
    EXPECT_EQ(repeated->at("CH").region, "");
    // The first text lacks a second comma; the second has a blank line between two good ones.
    for (std::string_view text : { "AT,Austria\n", "AT,Austria,R\n\nBE,Belgium,R\n" }) {
        auto bad = catalogue(text);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, "Invalid country directory");
    }
    auto bad_code = catalogue("at,Austria,R\n");
    ASSERT_FALSE(bad_code);
    EXPECT_EQ(bad_code.error().message, "Invalid country code: at");
}

TEST(CountryDirectory, CountryCodesAreNormalisedAndChecked)
{
    CountryTable table = catalogue().value();
    // "UK" leads to the existing GB entry, so the name "Britain" is ignored.
    EXPECT_EQ(country(table, "UK", "Britain").value()->name, "United Kingdom");
    EXPECT_EQ(country(table, "GB*", "x").value()->code, "GB");
    Country* kosovo = country(table, "XK", "Kosovo").value();
    EXPECT_EQ(kosovo->region, "Other Europe");
    // The entry made two lines earlier is found again and keeps the name it was created with.
    EXPECT_EQ(country(table, "XK", "Other").value()->name, "Kosovo");
    for (std::string_view code : { "de", "DEU", "", "D1", "GBX" }) {
        auto bad = country(table, code, "x");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, "Invalid country code: " + std::string(code));
    }
    // The 32 built-in countries plus XK: neither the two spellings of GB nor the refused codes
    // added an entry.
    EXPECT_EQ(table.size(), 33u);
}

TEST(CountryDirectory, SourcesAndDays)
{
    auto storage = source("storage", "GIE AGSI+", "2026-01-05", "agsi/snapshot", SampleData::No, "a");
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->url, proxy_settings().base + "/agsi/snapshot?date=2026-01-05");
    EXPECT_EQ(storage->date, "2026-01-05");
    auto bad = source("storage", "n", "2026-13-01", "agsi/snapshot", SampleData::No, "a");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "Invalid observation day: 2026-13-01");
    // A day without zero padding is valid here and comes back unchanged.
    EXPECT_EQ(day("2026-1-5").value(), "2026-1-5");
    EXPECT_FALSE(day("2024-02-30"));
}

TEST(ProxySettings, BasesAreChecked)
{
    using enum LoopbackHttp;
    EXPECT_TRUE(check_proxy_base("https://data-proxy.invalid/api", Refused));
    // The same loopback address is accepted here and refused on the next line, so only the flag
    // decides; a plain HTTP address on another host is refused even with `Allowed`.
    EXPECT_TRUE(check_proxy_base("http://127.0.0.1:4000/api", Allowed));
    EXPECT_FALSE(check_proxy_base("http://127.0.0.1:4000/api", Refused));
    EXPECT_FALSE(check_proxy_base("http://example.com/api", Allowed));
    EXPECT_FALSE(check_proxy_base("https://data-proxy.invalid/api/", Refused));
    EXPECT_FALSE(check_proxy_base("https://data-proxy.invalid/v1", Refused));
    // The path is right but the host is empty.
    EXPECT_FALSE(check_proxy_base("https:///api", Refused));
}

}
}

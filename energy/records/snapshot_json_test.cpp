/*
 * Checks the written, value and read forms of a snapshot against each other, against golden files
 * and against literal JSON. One richly filled snapshot feeds the golden and round-trip tests,
 * while the other tests build small snapshots or JSON texts for a single rule each: omitted
 * members, null, non-finite numbers, fault places, nesting depth and key order. The tests share no
 * state, since each builds its own data. Any change to member order, omission or fault wording
 * shows up here as a text difference.
 */
#include "energy/records/snapshot_json.h"

#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillon_lib::energy_snapshot {
namespace {

namespace json = ampora::json;

std::string golden(const std::string& name, const std::string& actual)
{
    return ampora::testing::golden("energy/snapshot/golden/" + name, actual);
}

// Builds data in which optional members occur both filled and empty, so one snapshot covers both
// branches of the writers. Several records are filled by position, so reordering the members of
// those structs would put these values in the wrong places.
EnergySnapshot full_snapshot()
{
    EnergySnapshot snapshot;
    snapshot.capturedAt = "2026-12-02T17:00:18.182000000Z";
    snapshot.requestedDay = "2026-12-01";
    // The detail holds a tab, quotes, a control character and a backslash, so that string escaping
    // is covered. The space after \x01 also ends the hex escape.
    snapshot.feedResults.push_back({ "https://example.test/api/agsi/snapshot?date=2026-12-01", "2026-12-01",
        FeedOutcome::Reported, "storage", FeedStatus::Available, "Tab\there, \"quoted\"\x01 and back\\slash" });
    // With the three leading optionals empty, this result is written with key, status and detail
    // only.
    snapshot.feedResults.push_back({ {}, {}, {}, "lng", FeedStatus::Unavailable, "No data." });
    // The keys are deliberately out of name order, zones before day and value before state, so the
    // written board differs from this text unless it is sorted at every level.
    snapshot.marketBoard = json::read(
        R"({"zones":[{"code":"DE-LU","price":{"value":12,"state":"partial"}}],"day":"2026-12-01","warnings":[]})")
                               .value();
    supplemental::Reading reading;
    reading.source = "energinet";
    reading.place = "DK1";
    reading.metric = "demand";
    reading.label = "Gross consumption";
    reading.value = 12;
    reading.unit = "MWh";
    reading.day = "2026-12-01";
    reading.basis = "UTC day · hourly intervals";
    reading.present = 24;
    reading.expected = 24;
    reading.revisions = { "Final" };
    // Only hour 0 has a value; the other 23 stay empty, which covers gaps in the hourly list.
    std::array<std::optional<double>, 24> hours {};
    hours[0] = 0.5;
    reading.hourlyValues = hours;
    reading.url = "https://example.test/r";
    reading.termsUrl = "https://example.test/terms";
    reading.retrievedAt = "2026-12-02T17:00:18.182Z";
    reading.note = "";
    snapshot.supplementalReadings.push_back(reading);
    snapshot.eexTrades.push_back({ "DE000A", "F1BY", "German Power Base", "Cal-27", "2027-01-01", "Final", "Power",
        "2026-12-01T10:00:00Z", 85.25, "EUR/MWh" });
    // The week is present but empty, which must be written as an empty array and not left out as
    // Turkey's missing load coverage is.
    Country austria { "AT", "Austria", "Central-West", 1.0, std::vector<generation::GenerationDay> {}, {}, {} };
    austria.record("storage", "storageFill", "Gas storage fill", 12, "%");
    // A very small figure and a unit outside ASCII cover number formatting and UTF-8 text.
    austria.record("lng", "lngInventory", "LNG inventory", 1.0e-7, "thousand m³");
    austria.notes.push_back("Gas storage figures for 2026-12-01 are estimated.");
    Country turkey { "TR", "Türkiye", "Other Europe", {}, {}, {}, {} };
    // The second day has no total, so the empty gwh is covered beside a filled one.
    turkey.generationWeek = std::vector<generation::GenerationDay> {
        { "2026-11-25", 123.5, 1, 1, generation::Coverage::Complete, "https://example.test/b" },
        { "2026-11-26", {}, 0, 2, generation::Coverage::SharedArea, "https://example.test/c" },
    };
    snapshot.countries = { austria, turkey };
    snapshot.sources.push_back({ "storage", "GIE AGSI+", "2026-12-01",
        "https://example.test/api/agsi/snapshot?date=2026-12-01", false, "GIE AGSI+ · €" });
    return snapshot;
}

TEST(SnapshotJson, StoredAndReplyFormsMatchTheirGoldenFiles)
{
    EnergySnapshot snapshot = full_snapshot();
    // The final newline is added here for the golden file; write_snapshot itself ends at the
    // closing brace.
    std::string stored = write_snapshot(snapshot, json::Layout::Pretty) + "\n";
    std::string reply = write_snapshot(snapshot, json::Layout::Compact) + "\n";
    EXPECT_EQ(stored, golden("snapshot_stored.json", stored));
    EXPECT_EQ(reply, golden("snapshot_reply.json", reply));
}

TEST(SnapshotJson, ValueFormMatchesItsGoldenFile)
{
    EnergySnapshot snapshot = full_snapshot();
    // Gathers the separate value forms in one array so that a single golden file covers them all.
    json::Value values = json::Value::array();
    for (const auto& country : snapshot.countries)
        values.push_back(to_value(country));
    for (const auto& result : snapshot.feedResults)
        values.push_back(to_value(result));
    values.push_back(to_value(snapshot.sources[0]));
    values.push_back(supplemental::to_value(snapshot.supplementalReadings[0]));
    values.push_back(eex::to_value(snapshot.eexTrades[0]));
    std::string written = json::write(values) + "\n";
    EXPECT_EQ(written, golden("snapshot_values.json", written));
}

TEST(SnapshotJson, WrittenFormsReadBackToTheSameSnapshot)
{
    EnergySnapshot snapshot = full_snapshot();
    for (auto layout : { json::Layout::Pretty, json::Layout::Compact }) {
        std::string text = write_snapshot(snapshot, layout);
        auto read = read_snapshot(text);
        ASSERT_TRUE(read) << read.error().message;
        // Comparing the rewritten text covers the whole snapshot, including the trades, sources
        // and market board. EnergySnapshot has no equality operator, so the checks below compare
        // three of its lists directly.
        EXPECT_EQ(write_snapshot(*read, layout), text);
        EXPECT_EQ(read->countries, snapshot.countries);
        EXPECT_EQ(read->feedResults, snapshot.feedResults);
        EXPECT_EQ(read->supplementalReadings, snapshot.supplementalReadings);
    }
}

// Empty feed results, readings and trades are left out, but countries and sources are written even
// when empty because the reader requires both.
TEST(SnapshotJson, SmallestSnapshotWritesThreeMembers)
{
    EnergySnapshot snapshot;
    snapshot.capturedAt = "2026-12-02T17:00:18.182000000Z";
    EXPECT_EQ(write_snapshot(snapshot, json::Layout::Compact),
        R"({"capturedAt":"2026-12-02T17:00:18.182000000Z","countries":[],"sources":[]})");
    EXPECT_EQ(write_snapshot(snapshot, json::Layout::Pretty),
        "{\n  \"capturedAt\": \"2026-12-02T17:00:18.182000000Z\",\n  \"countries\": [],\n  \"sources\": []\n}");
}

TEST(SnapshotJson, NullsAndMissingMembersAreLeftOutWhenWrittenAgain)
{
    // The text mixes three things the reader accepts: null for optional members, members out of
    // order and the unknown member "extra". The figure 12 comes back as 12.0 because it is held as
    // a double.
    auto read = read_snapshot(R"({"marketBoard":null,"requestedDay":null,"capturedAt":"x","sources":[],
        "countries":[{"code":"AT","name":"Austria","region":"R","generationWeek":null,"loadCoverage":null,"extra":[1],
        "metrics":[{"key":"k","label":"l","value":12,"unit":"u","source":"s"}],"notes":[]}]})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(write_snapshot(*read, json::Layout::Compact),
        R"({"capturedAt":"x","countries":[{"code":"AT","name":"Austria","region":"R","metrics":[{"key":"k","label":"l","value":12.0,"unit":"u","source":"s"}],"notes":[]}],"sources":[]})");
}

// Infinity is written as null, and null reads as no coverage, so the text stays readable although
// the value is lost. A metric's value has no such way back, which is why Country::record drops
// non-finite figures.
TEST(SnapshotJson, NonFiniteCoverageIsWrittenAsNullAndReadsAsAbsent)
{
    EnergySnapshot snapshot;
    snapshot.capturedAt = "x";
    snapshot.countries.push_back({ "AT", "Austria", "R", std::numeric_limits<double>::infinity(), {}, {}, {} });
    auto read = read_snapshot(write_snapshot(snapshot, json::Layout::Compact));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_FALSE(read->countries[0].loadCoverage);
}

TEST(SnapshotJson, NonFiniteFiguresAreNotRecorded)
{
    Country country;
    country.record("s", "k", "l", std::nullopt, "u");
    country.record("s", "k", "l", std::numeric_limits<double>::quiet_NaN(), "u");
    country.record("s", "k", "l", -std::numeric_limits<double>::infinity(), "u");
    EXPECT_TRUE(country.metrics.empty());
    // Finite figures are appended in call order, so "b" lands at index 1.
    country.record("s", "a", "l", 1, "u");
    country.record("s", "b", "l", 2, "u");
    ASSERT_EQ(country.metrics.size(), 2u);
    EXPECT_EQ(country.metrics[1].key, "b");
}

TEST(SnapshotJson, ReadingFaultsAreNamedWithTheirPlace)
{
    // This prefix is 33 characters long, so after "sources": the value starts at column 44. In the
    // null case below, the reported column 47 is therefore the last character of null. Changing
    // the prefix shifts the expected columns of the cases built on it.
    const std::string start = R"({"capturedAt":"x","countries":[],)";
    // Lines and columns count from 1. A missing field is placed at the object's closing brace,
    // column 31 in the second case, and a duplicate at the end of the repeated key, column 40 in
    // the first.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        { R"({"capturedAt":"x","sources":[],"sources":[]})", "duplicate field `sources` at line 1 column 40" },
        { R"({"capturedAt":"x","sources":[]})", "missing field `countries` at line 1 column 31" },
        { start + R"("sources":[],"feedResults":[{"key":"k","status":"Partial","detail":"d"}]})",
            "unknown variant `Partial`, expected one of `available`, `partial`, `unavailable` at line 1 column 90" },
        { start + R"("sources":[{"key":"k","name":"n","date":"d","url":"u","sample":"false","attribution":"a"}]})",
            "invalid type: string \"false\", expected a boolean at line 1 column 103" },
        { start + "\"sources\":[]} x", "trailing characters at line 1 column 48" },
        { start + R"("sources":null})", "invalid type: null, expected a sequence at line 1 column 47" },
        { start + R"("sources":[],"feedResults":[{"key":"k","status":"partial","detail":"d","outcome":"Other"}]})",
            "unknown variant `Other`, expected one of `reported`, `otherDay`, `noData`, `error`, `sample` at line 1 "
            "column 121" },
        { "{\n\"capturedAt\": 5}", "invalid type: integer `5`, expected a string at line 2 column 15" },
        { "[]", "invalid type: sequence, expected struct EnergySnapshot at line 1 column 2" },
    };
    for (const auto& c : cases) {
        auto read = read_snapshot(c.text);
        // Leaves the test at the first text that reads without a fault, because the next check
        // needs an error to look at.
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().message, c.error) << c.text;
    }
}

TEST(SnapshotJson, NestingOf128LevelsIsRefused)
{
    // Makes a text nested exactly `depth` levels: 127 gives the object and 126 arrays, the deepest
    // that is accepted, and 128 adds the one array that is refused.
    auto board = [](size_t depth) {
        // The snapshot object is the first level, the board's arrays the rest.
        return R"({"capturedAt":"x","countries":[],"sources":[],"marketBoard":)" + std::string(depth - 1, '[')
            + std::string(depth - 1, ']') + "}";
    };
    EXPECT_TRUE(read_snapshot(board(127)));
    auto deep = read_snapshot(board(128));
    ASSERT_FALSE(deep);
    // Only the start of the message is compared, which leaves the exact column open.
    EXPECT_TRUE(deep.error().message.starts_with("recursion limit exceeded at line 1 column ")) << deep.error().message;
}

// Sorting applies inside the board only: the snapshot's own members keep their declared order, so
// marketBoard still stands before countries.
TEST(SnapshotJson, MarketBoardMembersAreWrittenByName)
{
    auto read = read_snapshot(
        R"({"capturedAt":"x","countries":[],"sources":[],"marketBoard":{"zones":[{"b":1,"a":2}],"day":"d"}})");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(write_snapshot(*read, json::Layout::Compact),
        R"({"capturedAt":"x","marketBoard":{"day":"d","zones":[{"a":2,"b":1}]},"countries":[],"sources":[]})");
}

TEST(SnapshotJson, GenerationDaysReadFromAnArrayToo)
{
    // In the array form each position must be filled, so a day without a total holds null in
    // second place.
    auto day = generation::read_generation_day(json::read(R"(["2026-01-01",null,0,1,"missing","u"])").value());
    ASSERT_TRUE(day);
    EXPECT_EQ(day->coverage, generation::Coverage::Missing);
    EXPECT_FALSE(day->gwh);
    // The object leaves out gwh, which is allowed, so the fault named is the coverage. The message
    // carries no line or column because the day is read from a value and not through
    // read_snapshot.
    auto bad = generation::read_generation_day(
        json::read(R"({"date":"d","completeZones":0,"expectedZones":0,"coverage":"whole","sourceUrl":"u"})").value());
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message,
        "unknown variant `whole`, expected one of `complete`, `partial`, `missing`, `shared-area`, `outside-coverage`, "
        "`unavailable`");
}

}
}

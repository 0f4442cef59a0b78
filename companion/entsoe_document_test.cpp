// Reading ENTSO-E answers: curve types, resolutions, sequences, the no-data acknowledgement and refused XML.
#include "companion/entsoe_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ampora::companion {
namespace {

// Feeds small hand-written XML texts to read_entsoe_document and compares the intervals, fields or
// refusal that come back. load_document and point build load answers whose period starts at
// midnight on 1 March 2026, and the tests that need another shape write their own XML. All of them
// ask about the same one-day window, so expected counts follow from the resolution: 24 for hours,
// 96 for quarter hours. Most tests walk a table of named cases and print the name when one fails.
std::string load_document(std::string_view resolution, std::string_view curve, std::string_view points,
    std::string_view end = "2026-03-02T00:00Z")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<GL_MarketDocument xmlns=\"urn:iec62325.351:tc57wg16:451-6:generationloaddocument:3:0\">"
           "<TimeSeries><outBiddingZone_Domain.mRID codingScheme=\"A01\">10YBE----------2</outBiddingZone_Domain.mRID>"
           "<curveType>"
        + std::string(curve) + "</curveType><Period><timeInterval><start>2026-03-01T00:00Z</start><end>"
        + std::string(end) + "</end></timeInterval><resolution>" + std::string(resolution) + "</resolution>"
        + std::string(points) + "</Period></TimeSeries></GL_MarketDocument>";
}

const Minutes document_test_day { std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) };
const AskedWindow document_test_window { document_test_day, document_test_day + std::chrono::days(1) };

// The value is written with six decimals, so 10 becomes "10.000000"; the small whole numbers used
// here come back exactly.
std::string point(int position, double value)
{
    return "<Point><position>" + std::to_string(position) + "</position><quantity>" + std::to_string(value)
        + "</quantity></Point>";
}

// Periods here start with the window and end inside it, so clipping plays no part and only the
// curve rules decide the result.
TEST(EntsoeDocument, CurvesAndResolutionsPlaceEachInterval)
{
    struct Case {
        std::string name;
        std::string resolution;
        std::string curve;
        std::string points;
        std::string end;
        std::vector<std::pair<int, double>> expected; // minutes from the start, value
    };
    // The third case has three half-hour slots and one point, at position 2: slot 1 has nothing to
    // repeat and is left out, and slot 3 repeats the 5. The first two cases give the same points
    // to both curve types, so the missing position 2 is a gap in one and a repeated 10 in the
    // other.
    const std::vector<Case> cases {
        { "A01 hourly, a gap stays a gap", "PT60M", "A01", point(1, 10) + point(3, 30), "2026-03-01T03:00Z",
            { { 0, 10 }, { 120, 30 } } },
        { "A03 repeats the last value", "PT60M", "A03", point(1, 10) + point(3, 30), "2026-03-01T04:00Z",
            { { 0, 10 }, { 60, 10 }, { 120, 30 }, { 180, 30 } } },
        { "A03 before its first point knows nothing", "PT30M", "A03", point(2, 5), "2026-03-01T01:30Z",
            { { 30, 5 }, { 60, 5 } } },
        { "quarter hours", "PT15M", "A01", point(1, 1) + point(2, 2), "2026-03-01T00:30Z", { { 0, 1 }, { 15, 2 } } },
    };
    for (const auto& c : cases) {
        auto document
            = read_entsoe_document(load_document(c.resolution, c.curve, c.points, c.end), document_test_window);
        // ASSERT rather than EXPECT, because the lines after it read the document and would have
        // nothing to read on failure. The size checks guard the indexing in the same way.
        ASSERT_TRUE(document) << c.name << ": " << document.error().message;
        ASSERT_EQ(document->series.size(), 1U) << c.name;
        const auto& series = document->series[0];
        EXPECT_EQ(series.out_bidding_zone, "10YBE----------2");
        ASSERT_EQ(series.intervals.size(), c.expected.size()) << c.name;
        const Minutes start { std::chrono::sys_days(std::chrono::year(2026) / 3 / 1) };
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(series.intervals[i].start, start + std::chrono::minutes(c.expected[i].first)) << c.name;
            EXPECT_DOUBLE_EQ(series.intervals[i].value, c.expected[i].second) << c.name;
        }
    }
}

// An answer claiming a period far wider than the one asked is read over the asked slots only: memory follows
// the asked day, not the answer's claim.
TEST(EntsoeDocument, PeriodsAreClippedToTheAskedWindow)
{
    // Always A03, so a single point is enough to fill every later slot of the period. It names no
    // zone; the reader leaves such fields empty.
    const auto wide
        = [](std::string_view start, std::string_view end, std::string_view resolution, std::string_view points) {
              return "<GL_MarketDocument><TimeSeries><curveType>A03</curveType><Period><timeInterval><start>"
                  + std::string(start) + "</start><end>" + std::string(end) + "</end></timeInterval><resolution>"
                  + std::string(resolution) + "</resolution>" + std::string(points) + "</Period></TimeSeries>"
                  + "</GL_MarketDocument>";
          };
    struct Case {
        std::string name;
        std::string xml;
        size_t intervals;
        // Not looked at when no interval is expected.
        double first_value;
    };
    // The first case claims about ten thousand years but yields one day, 24 times 4 slots. For the
    // period wholly before, the window opens 672 hours after its start, so the first slot would be
    // 673 while the period has only 24. The period wholly after starts exactly at the window's
    // exclusive end, so its last slot is 0. Both come back as a series without intervals, not as a
    // failure.
    const std::vector<Case> cases {
        { "ten thousand years of quarter hours", wide("0001-01-01T00:00Z", "9999-12-31T00:00Z", "PT15M", point(1, 7)),
            96, 7 },
        { "a century", wide("2000-01-01T00:00Z", "2100-01-01T00:00Z", "PT60M", point(1, 3)), 24, 3 },
        // The last point before the window carries into it; later points inside it take over.
        { "a value carried in", wide("2026-02-28T00:00Z", "2026-03-03T00:00Z", "PT60M", point(2, 4) + point(30, 9)), 24,
            4 },
        { "a period wholly before", wide("2026-02-01T00:00Z", "2026-02-02T00:00Z", "PT60M", point(1, 1)), 0, 0 },
        { "a period wholly after", wide("2026-03-02T00:00Z", "2026-03-03T00:00Z", "PT60M", point(1, 1)), 0, 0 },
    };
    for (const auto& c : cases) {
        auto document = read_entsoe_document(c.xml, document_test_window);
        ASSERT_TRUE(document) << c.name << ": " << document.error().message;
        ASSERT_EQ(document->series.size(), 1U) << c.name;
        const auto& intervals = document->series[0].intervals;
        ASSERT_EQ(intervals.size(), c.intervals) << c.name;
        // front and back may not be called on an empty vector.
        if (intervals.empty()) {
            continue;
        }
        // The first and last starts together show that the slots kept begin with the window and
        // stay within it.
        EXPECT_EQ(intervals.front().start, document_test_window.begin) << c.name;
        EXPECT_LT(intervals.back().start, document_test_window.end) << c.name;
        EXPECT_DOUBLE_EQ(intervals.front().value, c.first_value) << c.name;
    }
    // Picks the carried-in case by its place in the table, so inserting a case before it means
    // changing this index. The window opens 24 hours into that period, at slot 25; position 30
    // therefore lands at index 5, and the five slots before it hold the carried 4.
    const auto carried = read_entsoe_document(cases[2].xml, document_test_window);
    EXPECT_DOUBLE_EQ(carried->series[0].intervals[5].value, 9);
}

// The point holds price.amount and no quantity, so the value is found only if read_series picks
// the value element from the point itself.
TEST(EntsoeDocument, PricesCarryCurrencyAndSequence)
{
    const std::string xml
        = "<Publication_MarketDocument><TimeSeries><in_Domain.mRID>10YNL----------L</in_Domain.mRID>"
          "<out_Domain.mRID>10YNL----------L</out_Domain.mRID><currency_Unit.name>EUR</currency_Unit.name>"
          "<classificationSequence_AttributeInstanceComponent.position>2"
          "</classificationSequence_AttributeInstanceComponent.position><curveType>A01</curveType>"
          "<Period><timeInterval><start>2026-03-01T00:00Z</start><end>2026-03-01T01:00Z</end>"
          "</timeInterval><resolution>PT60M</resolution><Point><position>1</position>"
          "<price.amount>87.5</price.amount></Point></Period></TimeSeries></Publication_MarketDocument>";
    auto document = read_entsoe_document(xml, document_test_window);
    ASSERT_TRUE(document) << document.error().message;
    ASSERT_EQ(document->series.size(), 1U);
    EXPECT_EQ(document->series[0].currency, "EUR");
    // Uses 2 because 1 is also the default and would not show that the element was read.
    EXPECT_EQ(document->series[0].sequence, 2);
    EXPECT_EQ(document->series[0].in_domain, "10YNL----------L");
    ASSERT_EQ(document->series[0].intervals.size(), 1U);
    EXPECT_DOUBLE_EQ(document->series[0].intervals[0].value, 87.5);
}

// No data is a success with its own answer value, so a caller can tell an empty day from a refused
// request.
TEST(EntsoeDocument, ReasonNineNineNineIsNoData)
{
    auto document
        = read_entsoe_document("<Acknowledgement_MarketDocument><Reason><code>999</code>"
                               "<text>No matching data found</text></Reason></Acknowledgement_MarketDocument>",
            document_test_window);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->answer, Answer::NoData);
    EXPECT_TRUE(document->series.empty());
}

TEST(EntsoeDocument, UnreadableXmlIsSaidWithoutTheParsersWords)
{
    // The opening tag fills bytes 0 to 18 and the stray bracket is byte 19, so reading stops at
    // byte 20, where a name should begin.
    auto document = read_entsoe_document("<GL_MarketDocument><</GL_MarketDocument>", document_test_window);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().message,
        "The ENTSO-E answer is not readable XML (reading stopped at byte 20). Retry this source later.");
}

TEST(EntsoeDocument, RefusesWhatItMustNotRead)
{
    // Forty elements under the root make a depth of 41, well past the limit of 16, in XML that is
    // otherwise well formed.
    std::string deep = "<GL_MarketDocument>";
    for (int i = 0; i < 40; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 40; ++i) {
        deep += "</a>";
    }
    deep += "</GL_MarketDocument>";
    // The oversized text is one byte over the limit. The point outside has position 30 in a
    // two-hour period of two hourly slots. The other acknowledgement has a code but no text, so
    // its failure sentence ends without a reason.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "entity", "<!DOCTYPE d [<!ENTITY x \"boom\">]><GL_MarketDocument>&x;</GL_MarketDocument>" },
        { "deep", deep },
        { "oversized", std::string(max_document_bytes + 1, ' ') },
        { "not XML", "<GL_MarketDocument>" },
        { "another document", "<Something/>" },
        { "other acknowledgement",
            "<Acknowledgement_MarketDocument><Reason><code>B11</code></Reason>"
            "</Acknowledgement_MarketDocument>" },
        { "point outside", load_document("PT60M", "A01", point(30, 1), "2026-03-01T02:00Z") },
        { "odd resolution", load_document("P1D", "A01", point(1, 1)) },
    };
    for (const auto& [name, xml] : cases) {
        // Checks only that each text is refused, not with which sentence, so the wording can
        // change without touching this table.
        EXPECT_FALSE(read_entsoe_document(xml, document_test_window)) << name;
    }
}

}
}

// Reading ENTSO-E answers: curve types, resolutions, sequences, the no-data acknowledgement and refused XML.
#include "companion/entsoe_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ampora::companion {
namespace {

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

std::string point(int position, double value)
{
    return "<Point><position>" + std::to_string(position) + "</position><quantity>" + std::to_string(value)
        + "</quantity></Point>";
}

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
        auto document = read_entsoe_document(load_document(c.resolution, c.curve, c.points, c.end));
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
    auto document = read_entsoe_document(xml);
    ASSERT_TRUE(document) << document.error().message;
    ASSERT_EQ(document->series.size(), 1U);
    EXPECT_EQ(document->series[0].currency, "EUR");
    EXPECT_EQ(document->series[0].sequence, 2);
    EXPECT_EQ(document->series[0].in_domain, "10YNL----------L");
    ASSERT_EQ(document->series[0].intervals.size(), 1U);
    EXPECT_DOUBLE_EQ(document->series[0].intervals[0].value, 87.5);
}

TEST(EntsoeDocument, ReasonNineNineNineIsNoData)
{
    auto document
        = read_entsoe_document("<Acknowledgement_MarketDocument><Reason><code>999</code>"
                               "<text>No matching data found</text></Reason></Acknowledgement_MarketDocument>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->answer, Answer::NoData);
    EXPECT_TRUE(document->series.empty());
}

TEST(EntsoeDocument, RefusesWhatItMustNotRead)
{
    std::string deep = "<GL_MarketDocument>";
    for (int i = 0; i < 40; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 40; ++i) {
        deep += "</a>";
    }
    deep += "</GL_MarketDocument>";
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
        EXPECT_FALSE(read_entsoe_document(xml)) << name;
    }
}

}
}

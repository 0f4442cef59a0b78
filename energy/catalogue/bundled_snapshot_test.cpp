// The built-in capture: complete, of the promised shape, and marked as the offline example.
#include "energy/catalogue/bundled_snapshot.h"

#include <gtest/gtest.h>

#include <set>

namespace quillon_lib::library::energy {
namespace {

TEST(BundledSnapshot, IsTheOfflineExampleOfTheExpectedShape)
{
    auto bundled = bundled_snapshot();
    ASSERT_TRUE(bundled) << bundled.error().message;
    EXPECT_EQ(bundled->capturedAt, "2026-12-02T17:00:18.182Z");
    EXPECT_FALSE(bundled->requestedDay);
    EXPECT_TRUE(bundled->feedResults.empty());
    EXPECT_TRUE(bundled->supplementalReadings.empty());
    EXPECT_EQ(bundled->countries.size(), 32u);
    std::set<std::string> regions;
    for (const auto& country : bundled->countries)
        regions.insert(country.region);
    EXPECT_EQ(regions.size(), 10u);

    const auto& board = *bundled->marketBoard;
    EXPECT_EQ(board["mode"], "stored-zones");
    EXPECT_EQ(board["day"], "2026-12-01");
    EXPECT_EQ(board["zones"].size(), 42u);
    EXPECT_EQ(board["countries"].size(), 44u);
    EXPECT_EQ(board["borders"].size(), 74u);
    EXPECT_EQ(board["warnings"].size(), 6u);

    std::vector<std::string> keys;
    for (const auto& source : bundled->sources) {
        keys.push_back(source.key);
        EXPECT_FALSE(source.sample);
        EXPECT_NE(source.attribution.find("Ampora's offline example"), std::string::npos);
    }
    EXPECT_EQ(keys, (std::vector<std::string> { "storage", "lng", "electricity", "prices", "generationWeek" }));
    EXPECT_EQ(bundled_text().back(), '\n');
}

}
}

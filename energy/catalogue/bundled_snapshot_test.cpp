// The built-in capture: complete, of the promised shape, and marked as the offline example.
#include "energy/catalogue/bundled_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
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
    // One plain notice, not one warning per view.
    ASSERT_EQ(board["warnings"].size(), 1u);
    EXPECT_NE(board["warnings"][0].get<std::string>().find("not measured"), std::string::npos);

    std::vector<std::string> keys;
    for (const auto& source : bundled->sources) {
        keys.push_back(source.key);
        EXPECT_TRUE(source.sample) << source.key;
        EXPECT_NE(source.attribution.find("Ampora's offline example"), std::string::npos);
    }
    EXPECT_EQ(keys, (std::vector<std::string> { "storage", "lng", "electricity", "prices", "generationWeek" }));
    EXPECT_EQ(bundled_text().back(), '\n');
}

// The example's figures are illustrative, but read as a European country of that size would: energy in GWh
// per day, power in GW, each country within the band of its size and bigger countries above smaller ones.
TEST(BundledSnapshot, FiguresFitTheCountriesSizes)
{
    auto bundled = bundled_snapshot();
    ASSERT_TRUE(bundled) << bundled.error().message;
    struct Band {
        double low, high; // daily electricity demand, GWh
    };
    const Band large { 400, 2500 }, middle { 80, 800 }, small { 10, 200 }, tiny { 0.5, 40 };
    const std::map<std::string, Band> bands { { "DE", large }, { "FR", large }, { "GB", large }, { "IT", large },
        { "ES", large }, { "PL", middle }, { "SE", middle }, { "NO", middle }, { "NL", middle }, { "BE", middle },
        { "FI", middle }, { "AT", middle }, { "CZ", middle }, { "CH", middle }, { "RO", middle }, { "PT", middle },
        { "GR", middle }, { "HU", middle }, { "UA", middle }, { "BG", small }, { "DK", small }, { "RS", small },
        { "SK", small }, { "IE", small }, { "HR", small }, { "SI", small }, { "LT", small }, { "EE", small },
        { "LV", small }, { "LU", tiny }, { "MT", tiny }, { "CY", tiny } };
    std::map<std::string, double> demand;
    for (const auto& country : bundled->countries) {
        auto metric = [&](std::string_view key) {
            auto found = std::ranges::find(country.metrics, key, &energy_snapshot::Metric::key);
            return found == country.metrics.end() ? NAN : found->value;
        };
        ASSERT_TRUE(bands.contains(country.code)) << country.code;
        const Band& band = bands.at(country.code);
        double day = metric("demand");
        demand[country.code] = day;
        EXPECT_GE(day, band.low) << country.code;
        EXPECT_LE(day, band.high) << country.code;
        // Malta: the inventory edition holds no generating plant there, and the example no generation.
        if (country.code == "MT") {
            EXPECT_FALSE(country.generationWeek);
            EXPECT_TRUE(std::isnan(metric("weeklyGeneration")));
            continue;
        }
        EXPECT_LE(metric("gasGeneration"), day) << country.code;
        ASSERT_TRUE(country.generationWeek) << country.code;
        double week = 0;
        for (const auto& generated : *country.generationWeek) {
            ASSERT_TRUE(generated.gwh) << country.code;
            EXPECT_GE(*generated.gwh, day / 2) << country.code << " " << generated.date;
            EXPECT_LE(*generated.gwh, day * 2) << country.code << " " << generated.date;
            week += *generated.gwh;
        }
        EXPECT_NEAR(metric("weeklyGeneration"), week, 0.5) << country.code;
    }
    EXPECT_EQ(demand.size(), bands.size());
    for (auto [bigger, smaller] : { std::pair { "DE", "MT" }, { "FR", "LU" }, { "GB", "IE" }, { "PL", "LT" },
             { "IT", "SI" }, { "ES", "PT" }, { "SE", "EE" }, { "DE", "NL" } })
        EXPECT_GT(demand.at(bigger), demand.at(smaller)) << bigger << " above " << smaller;

    // The board's power: a zone's mean demand in GW is at most its countries' daily demand over 24 hours
    // (with room for a peak day), its generation near its demand and its fuel mix adding up to it; a border's
    // flow stays below the smaller side's demand.
    const auto& board = *bundled->marketBoard;
    std::map<std::string, double> zone_demand;
    for (const auto& zone : board["zones"]) {
        std::string code = zone["code"].get<std::string>();
        double mean = zone["demand"]["value"].get<double>();
        double generation = zone["generation"]["value"].get<double>();
        double ceiling = 0;
        for (const auto& country : zone["countries"])
            ceiling += bands.contains(country.get<std::string>()) ? bands.at(country.get<std::string>()).high / 24 : 0;
        EXPECT_GT(mean, 0) << code;
        if (ceiling > 0) {
            EXPECT_LE(mean, ceiling) << code;
        }
        EXPECT_GE(generation, mean / 2) << code;
        EXPECT_LE(generation, mean * 2) << code;
        double mix = 0;
        for (const auto& fuel : zone["fuelMix"])
            mix += fuel["value"].get<double>();
        EXPECT_NEAR(mix, generation, generation * 0.01 + 0.05) << code;
        zone_demand[code] = mean;
    }
    EXPECT_GT(zone_demand.at("DE-LU"), 30);
    EXPECT_LT(zone_demand.at("DE-LU"), 100);
    for (const auto& border : board["borders"]) {
        std::string from = border["from"].get<std::string>(), to = border["to"].get<std::string>();
        ASSERT_TRUE(zone_demand.contains(from) && zone_demand.contains(to)) << from << ">" << to;
        EXPECT_LE(std::abs(border["flow"]["value"].get<double>()), std::min(zone_demand[from], zone_demand[to]))
            << from << ">" << to;
    }
}

}
}

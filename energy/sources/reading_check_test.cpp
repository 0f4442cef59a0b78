// Readings held against the source table's places and units, alone and as a capture files a worker's answer.
#include "energy/sources/reading_check.h"

#include "energy/sources/board_registry.h"
#include "energy/sources/climate_normals.h"
#include "energy/sources/source_facts.h"
#include "energy/sources/supplemental_load.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon_lib::energy_snapshot::supplemental {
namespace {

Reading reading_at(std::string source, std::string place, std::string metric, std::string unit)
{
    Reading reading;
    reading.source = std::move(source);
    reading.place = std::move(place);
    reading.metric = std::move(metric);
    reading.unit = std::move(unit);
    reading.day = "2026-01-20";
    reading.present = 24;
    reading.expected = 24;
    return reading;
}

TEST(ReadingCheck, PlacesAndUnitsFollowTheTable)
{
    std::array<std::optional<double>, 24> hours {};
    struct Case {
        std::string feed;
        Reading reading;
        bool hourly;
        std::optional<std::string> mismatch;
    };
    const std::vector<Case> cases = {
        { "elia", reading_at("elia", "BE", "demand", "MWh"), false, std::nullopt },
        { "elia", reading_at("elia", "NL", "demand", "MWh"), false,
            "A reading of elia stands for \"NL\", a place the source table does not list for it." },
        { "elia", reading_at("elia", "BE", "demand", "GWh"), false,
            "A reading of elia for BE is in \"GWh\"; the source table gives \"MWh\"." },
        { "elia", reading_at("fingrid", "BE", "demand", "MWh"), false,
            "A reading of elia names the source \"fingrid\"." },
        { "storage", reading_at("storage", "DE", "fill", "%"), false,
            "A reading of storage has no places or units in the source table." },
        { "copernicusPecd", reading_at("copernicusPecd", "AT00", "windSpeed10m", "m/s"), false, std::nullopt },
        { "copernicusPecd", reading_at("copernicusPecd", "AT00", "temperature2m", "K"), false,
            "A reading of copernicusPecd for AT00 is in \"K\"; the source table gives \"°C\"." },
        { "copernicusPecd", reading_at("copernicusPecd", "AT00", "rainfall", "mm"), false,
            "A reading of copernicusPecd is of the metric \"rainfall\", which the source table gives no unit." },
        { "copernicusPecd", reading_at("copernicusPecd", "AT", "temperature2m", "°C"), false,
            "A reading of copernicusPecd stands for \"AT\", a place the source table does not list for it." },
        { "zenthal", reading_at("zenthal", "DE-LU", "price", "EUR/MWh"), true, std::nullopt },
        { "zenthal", reading_at("zenthal", "IT-Calabria", "price", "EUR/MWh"), true,
            "A reading of zenthal stands for \"IT-Calabria\", a place the source table does not list for it." },
        { "fingrid", reading_at("fingrid", "FI", "demand", "MWh"), true,
            "A reading of fingrid for FI carries hourly values, which the source table does not give it." },
        { "netzSolar", reading_at("netzSolar", "Amprion", "solar", "MWh"), false, std::nullopt },
        { "netzSolar", reading_at("netzSolar", "DE", "solar", "MWh"), false,
            "A reading of netzSolar stands for \"DE\", a place the source table does not list for it." },
    };
    for (Case c : cases) {
        if (c.hourly)
            c.reading.hourlyValues = hours;
        EXPECT_EQ(reading_mismatch(c.feed, c.reading), c.mismatch) << c.feed << " " << c.reading.place;
    }
}

TEST(ReadingCheck, LiveZonesAreTheBoardsZonesExceptCalabria)
{
    std::vector<std::string_view> board;
    std::ranges::copy_if(generation::board_zones(), std::back_inserter(board),
        [](std::string_view zone) { return zone != "IT-Calabria"; });
    std::vector<std::string_view> live(place_list("liveZones").begin(), place_list("liveZones").end());
    std::ranges::sort(board);
    std::ranges::sort(live);
    EXPECT_EQ(live, board);
}

TEST(ReadingCheck, TheBuiltInClimateTableStandsInTheTablesZones)
{
    auto readings = pecd::load(std::chrono::year(2026) / 1 / 20);
    ASSERT_TRUE(readings) << readings.error().message;
    ASSERT_FALSE(readings->empty());
    for (const Reading& reading : *readings)
        EXPECT_EQ(reading_mismatch(pecd_key, reading), std::nullopt);
}

// A worker that disagrees with the table files its feed as an error and leaves no reading in the capture;
// an answer with no complete interval keeps nothing and stays as it was.
TEST(ReadingCheck, ACaptureKeepsNoReadingOfAWorkerThatDisagrees)
{
    Reading kilowatts = reading_at("elia", "BE", "demand", "kWh");
    EXPECT_EQ(checked_answer("elia", "Elia", std::vector<Reading> { reading_at("elia", "BE", "demand", "MWh") })
                  .value()
                  .size(),
        1u);
    Reading empty = kilowatts;
    empty.present = 0;
    EXPECT_TRUE(checked_answer("elia", "Elia", std::vector<Reading> { empty }));

    std::vector<SourceRow> table = {
        { { "elia" }, std::nullopt, "Elia",
            [&](const WorkerCall&) -> std::vector<SourceResponse> {
                return { { std::vector<Reading> { reading_at("elia", "BE", "demand", "MWh"), kilowatts }, "elia",
                    "Elia", std::nullopt } };
            } },
    };
    Filed filed = load(std::chrono::year(2026) / 1 / 20, {}, std::nullopt, table);
    ASSERT_EQ(filed.feedResults.size(), 1u);
    EXPECT_EQ(filed.feedResults[0].outcome, FeedOutcome::Error);
    EXPECT_EQ(filed.feedResults[0].detail,
        "A reading of elia for BE is in \"kWh\"; the source table gives \"MWh\". None of the Elia readings were "
        "saved.");
    EXPECT_TRUE(filed.supplementalReadings.empty());
    EXPECT_TRUE(filed.sources.empty());
}

}
}

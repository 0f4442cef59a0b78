// Tests of the revision rule, the daily sum over complete hours and the country filter.
#include "energy/sources/supplemental_cells.h"

#include <gtest/gtest.h>

namespace supplemental = quillon_lib::energy_snapshot::supplemental;

namespace {

supplemental::Cell cell_of(double value, __int128 revision, std::string text = {})
{
    return { .present = true, .value = value, .revision = revision, .revisionText = std::move(text) };
}

supplemental::HourList full_day(double value, std::string text = {})
{
    supplemental::HourList day(24);
    for (auto& hour : day)
        supplemental::record(hour, "MWh", cell_of(value, 1, text));
    return day;
}

supplemental::Request request_for(std::string_view source)
{
    return { .day = "2025-01-15",
        .url = "https://example.test/x",
        .source = source,
        .basis = "UTC day",
        .note = "n",
        .termsUrl = "https://example.test/terms" };
}

}

TEST(SupplementalCells, RevisionsInBothOrdersKeepTheLaterOne)
{
    for (bool later_first : { false, true }) {
        supplemental::HourCells hour;
        supplemental::Cell early = cell_of(1, 10);
        supplemental::Cell late = cell_of(2, (__int128(1) << 100));
        supplemental::record(hour, "c", later_first ? late : early);
        supplemental::record(hour, "c", later_first ? early : late);
        EXPECT_TRUE(hour.at("c").present);
        EXPECT_EQ(hour.at("c").value, 2);
    }
}

TEST(SupplementalCells, DisagreeingCellsOfOneRevisionStayUnusableUntilALaterRevision)
{
    supplemental::HourCells hour;
    supplemental::record(hour, "c", cell_of(1, 5));
    supplemental::record(hour, "c", cell_of(1, 5));
    EXPECT_TRUE(hour.at("c").present);
    supplemental::record(hour, "c", cell_of(2, 5));
    EXPECT_FALSE(hour.at("c").present);
    supplemental::record(hour, "c", cell_of(1, 5));
    EXPECT_FALSE(hour.at("c").present);
    supplemental::record(hour, "c", cell_of(3, 6));
    EXPECT_TRUE(hour.at("c").present);
    EXPECT_EQ(hour.at("c").value, 3);
}

TEST(SupplementalCells, AnHourMissingInOneAreaIsLeftOut)
{
    std::vector<supplemental::HourList> areas = { full_day(10), full_day(1) };
    areas[1][5].clear();
    std::vector<std::string> columns = { "MWh" };
    auto reading = request_for("energinet").reading("DK", "demand", "Gross", areas, columns, "t");
    EXPECT_EQ(reading.present, 23u);
    EXPECT_EQ(reading.expected, 24u);
    EXPECT_EQ(reading.value, 23 * 11.0);
    EXPECT_EQ(reading.unit, "MWh");
    EXPECT_FALSE(reading.hourlyValues);
}

TEST(SupplementalCells, NoCompleteHourGivesNoValue)
{
    std::vector<supplemental::HourList> areas = { supplemental::HourList(24) };
    std::vector<std::string> columns = { "MWh" };
    auto reading = request_for("energinet").reading("DK", "m", "l", areas, columns, "t");
    EXPECT_EQ(reading.present, 0u);
    EXPECT_FALSE(reading.value);
}

TEST(SupplementalCells, ElexonFoldsSeveralRevisionTextsIntoOne)
{
    std::vector<supplemental::HourList> areas = { full_day(1, "B") };
    supplemental::record(areas[0][0], "MWh", cell_of(1, 2, "C"));
    supplemental::record(areas[0][1], "MWh", cell_of(1, 2, "A"));
    std::vector<std::string> columns = { "MWh" };
    auto elexon = request_for("elexon").reading("GB", "m", "l", areas, columns, "t");
    EXPECT_EQ(elexon.revisions, std::vector<std::string>({ "Published A to C" }));
    auto other = request_for("energinet").reading("GB", "m", "l", areas, columns, "t");
    EXPECT_EQ(other.revisions, std::vector<std::string>({ "A", "B", "C" }));
}

TEST(SupplementalCells, InCountry)
{
    struct Case {
        std::string source, place, country;
        bool belongs;
    };
    std::vector<Case> cases = {
        { "zenthal", "DE-LU", "DE", true },
        { "zenthal", "DE-LU", "LU", true },
        { "zenthal", "DK1", "DK", true },
        { "zenthal", "IT-Calabria", "IT", false },
        { "zenthal", "NO5", "SE", false },
        { "copernicusPecd", "UK01", "GB", true },
        { "copernicusPecd", "U", "", true },
        { "copernicusPecd", "FR02", "FR", true },
        { "netzSolar", "TransnetBW", "DE", true },
        { "energinet", "DK2", "DK", true },
        { "energinet", "DK", "dk", false },
        { "elexon", "GB", "GB", true },
    };
    for (const auto& c : cases) {
        supplemental::Reading reading;
        reading.source = c.source;
        reading.place = c.place;
        EXPECT_EQ(supplemental::in_country(reading, c.country), c.belongs) << c.source << " " << c.place;
    }
}

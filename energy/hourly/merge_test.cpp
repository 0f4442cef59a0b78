// The hour-by-hour merge, the readings test and the zone filter.
#include "energy/hourly/merge.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_hourly {
namespace {

// Checks `merge`, `has_readings` and `filtered` on days built in memory, with no store or clock
// involved. The helpers build sparse series, zones and days, in which an hour that was not given
// stays a gap. Each test then gives the two sides different numbers or names, so that the expected
// value shows which side it came from. The filter test compares keys, so it needs no readings.
Series series_with(std::initializer_list<std::pair<size_t, double>> numbers)
{
    Series series {};
    for (auto [hour, number] : numbers)
        series[hour] = number;
    return series;
}

HourlyZone zone_of(Route route, Series load)
{
    HourlyZone zone;
    zone.countries = { "DE", "LU" };
    zone.source = route;
    zone.load_mw = load;
    // Load and wind share one series, so a single expected series checks both the plain field and
    // the keyed map.
    zone.generation_mw["wind"] = load;
    return zone;
}

HourlyDay day_with(std::string day, std::string updated_at)
{
    HourlyDay result;
    // The first hour takes the length of `updated_at`, so "A" gives 1 and "BB" gives 2, and the
    // merged hours reveal the day they came from.
    result.hours[0] = static_cast<int64_t>(updated_at.size());
    result.day = std::move(day);
    result.updated_at = std::move(updated_at);
    return result;
}

TEST(HourlyMerge, NumbersWinPerHourAndGapsKeepTheStoredOnes)
{
    HourlyDay stored = day_with("2026-03-14", "A");
    // Differs from the expected 1, so a stored version carried into the result would show.
    stored.version = 2;
    stored.zones["DE-LU"] = zone_of(Route::Published, series_with({ { 0, 1.0 }, { 1, 2.0 } }));
    stored.zones["DE-LU"].published_at = "P1";
    stored.zones["DE-LU"].generation_by_type_mw = SeriesMap { { "B16", series_with({ { 0, 7.0 } }) } };
    stored.zones["FR"] = zone_of(Route::Direct, series_with({ { 5, 5.0 } }));
    stored.borders["DE-LU>FR"] = { "DE-LU", "FR", series_with({ { 0, 3.0 } }), {} };

    HourlyDay fresh = day_with("2026-03-14", "BB");
    HourlyZone de = zone_of(Route::Direct, series_with({ { 1, 20.0 }, { 2, 30.0 } }));
    // An empty list counts as a gap: the stored DE and LU must survive it.
    de.countries.clear();
    de.generation_by_type_mw = SeriesMap { { "B19", series_with({ { 3, 9.0 } }) } };
    de.storage_charging_mw = series_with({ { 4, 4.0 } });
    fresh.zones["DE-LU"] = de;
    fresh.zones["NL"] = zone_of(Route::Direct, {});
    // The ends disagree with the key and with the stored border on purpose; the stored "DE-LU" and
    // "FR" must win. Each side fills only one direction, so the merged border needs both.
    fresh.borders["DE-LU>FR"] = { "X", "Y", {}, series_with({ { 1, 8.0 } }) };

    HourlyDay merged = merge(stored, fresh);
    EXPECT_EQ(merged.version, 1);
    EXPECT_EQ(merged.updated_at, "BB");
    EXPECT_EQ(merged.hours, fresh.hours);
    const HourlyZone& zone = merged.zones.at("DE-LU");
    EXPECT_EQ(zone.countries, (std::vector<std::string> { "DE", "LU" }));
    EXPECT_EQ(zone.source, Route::Direct);
    EXPECT_EQ(zone.published_at, "P1");
    // Hour 0 exists only in the stored day, hour 2 only in the fresh one, and hour 1 in both,
    // where 20.0 replaces 2.0.
    EXPECT_EQ(zone.load_mw, series_with({ { 0, 1.0 }, { 1, 20.0 }, { 2, 30.0 } }));
    EXPECT_EQ(zone.generation_mw.at("wind"), zone.load_mw);
    EXPECT_EQ(*zone.generation_by_type_mw,
        (SeriesMap { { "B16", series_with({ { 0, 7.0 } }) }, { "B19", series_with({ { 3, 9.0 } }) } }));
    EXPECT_EQ(zone.storage_charging_mw, de.storage_charging_mw);
    // Neither side has prices, so the field stays absent instead of becoming a series of gaps.
    EXPECT_FALSE(zone.price_eur);
    EXPECT_EQ(merged.zones.at("FR"), stored.zones.at("FR"));
    EXPECT_EQ(merged.zones.at("NL").source, Route::Direct);
    const HourlyBorder& border = merged.borders.at("DE-LU>FR");
    EXPECT_EQ(border.from, "DE-LU");
    EXPECT_EQ(border.to, "FR");
    EXPECT_EQ(border.forward_mw, series_with({ { 0, 3.0 } }));
    EXPECT_EQ(border.reverse_mw, series_with({ { 1, 8.0 } }));
}

TEST(HourlyMerge, NewCountriesReplaceAndAnotherDateIsDropped)
{
    HourlyDay stored = day_with("2026-03-14", "A");
    stored.zones["DE-LU"] = zone_of(Route::Published, series_with({ { 0, 1.0 } }));
    HourlyDay fresh = day_with("2026-03-14", "B");
    fresh.zones["DE-LU"] = zone_of(Route::Published, {});
    fresh.zones["DE-LU"].countries = { "DE" };
    EXPECT_EQ(merge(stored, fresh).zones.at("DE-LU").countries, std::vector<std::string> { "DE" });

    HourlyDay other = day_with("2026-03-15", "C");
    // Equality with the whole fresh day proves that nothing of the 14th, such as its DE-LU zone,
    // leaks into the 15th.
    EXPECT_EQ(merge(stored, other), other);
    EXPECT_EQ(merge(std::nullopt, other), other);
}

TEST(HourlyMerge, ReadingsAreAnyNumberAnywhere)
{
    HourlyDay day = day_with("2026-03-14", "A");
    // The zone has a wind entry, but all its hours are gaps; a key alone is no reading.
    day.zones["FR"] = zone_of(Route::Published, {});
    day.borders["FR>ES"] = { "FR", "ES", {}, {} };
    EXPECT_FALSE(has_readings(day));
    day.zones["FR"].price_eur = series_with({ { 23, -1.5 } });
    EXPECT_TRUE(has_readings(day));
    // Takes the price away again, so that only the border's number can make the next check true.
    // That number is 0.0, which counts as a reading just as the negative price did.
    day.zones["FR"].price_eur.reset();
    day.borders["FR>ES"].reverse_mw[0] = 0.0;
    EXPECT_TRUE(has_readings(day));
}

TEST(HourlyFilter, KeepsListedZonesAndTheirBorders)
{
    HourlyDay day = day_with("2026-03-14", "A");
    for (const char* code : { "DE-LU", "FR", "NL" })
        day.zones[code] = zone_of(Route::Published, {});
    day.borders["DE-LU>FR"] = { "DE-LU", "FR", {}, {} };
    day.borders["NL>DE-LU"] = { "NL", "DE-LU", {}, {} };
    day.borders["FR>NL"] = { "FR", "NL", {}, {} };

    EXPECT_EQ(filtered(day, {}), day);
    std::vector<std::string> codes { "DE-LU" };
    HourlyDay cut = filtered(day, codes);
    EXPECT_EQ(cut.zones.size(), 1u);
    EXPECT_TRUE(cut.zones.contains("DE-LU"));
    // DE-LU is the start of one border and the end of the other, and both stay although FR and NL
    // are cut as zones.
    EXPECT_EQ(cut.borders.size(), 2u);
    EXPECT_FALSE(cut.borders.contains("FR>NL"));
    // Codes match by exact case, and a list that matches nothing leaves no zones, unlike an empty
    // list.
    std::vector<std::string> case_differs { "de-lu" };
    EXPECT_TRUE(filtered(day, case_differs).zones.empty());
}

}
}

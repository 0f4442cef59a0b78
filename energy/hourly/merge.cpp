// The hour-by-hour merge of hourly days, the readings test and the zone filter.
#include "energy/hourly/merge.h"

#include <algorithm>

namespace quillon_lib::energy_hourly {

namespace {

// Combines a stored day with a newer one hour by hour, and provides the test for readings and the
// filter by zone. The rule throughout is that a fresh number replaces a stored one, while an
// absent fresh hour leaves the stored one alone: 10, 20, absent overlaid with absent, 25, 30 gives
// 10, 25, 30. Merging therefore never removes a reading of the same day, and zones or borders
// missing from the fresh day stay.
void hourly_overlay(Series& stored, const Series& fresh)
{
    for (size_t i = 0; i < hours_per_day; ++i) {
        if (fresh[i])
            stored[i] = fresh[i];
    }
}

void hourly_overlay_map(SeriesMap& stored, const SeriesMap& fresh)
{
    // A name not yet stored is created with absent hours by the index operator and then filled by
    // the overlay.
    for (const auto& [name, series] : fresh)
        hourly_overlay(stored[name], series);
}

void hourly_overlay_optional(std::optional<Series>& stored, const std::optional<Series>& fresh)
{
    if (!fresh)
        return;
    if (!stored)
        stored = fresh;
    else
        hourly_overlay(*stored, *fresh);
}

void hourly_merge_zone(HourlyZone& stored, const HourlyZone& fresh)
{
    if (!fresh.countries.empty())
        stored.countries = fresh.countries;
    // The route is replaced on each merge, even if the fresh zone brings no numbers, so it names
    // the latest source and not that of each hour.
    stored.source = fresh.source;
    if (fresh.published_at)
        stored.published_at = fresh.published_at;
    if (fresh.fetched_at)
        stored.fetched_at = fresh.fetched_at;
    hourly_overlay(stored.load_mw, fresh.load_mw);
    hourly_overlay_map(stored.generation_mw, fresh.generation_mw);
    if (fresh.generation_by_type_mw) {
        // The overlay needs a map to write into, so an empty one is created first.
        if (!stored.generation_by_type_mw)
            stored.generation_by_type_mw.emplace();
        hourly_overlay_map(*stored.generation_by_type_mw, *fresh.generation_by_type_mw);
    }
    hourly_overlay_optional(stored.storage_charging_mw, fresh.storage_charging_mw);
    hourly_overlay_optional(stored.price_eur, fresh.price_eur);
}

bool hourly_any_number(const Series& series)
{
    // Tests presence, not size: a reading of 0 counts.
    return std::ranges::any_of(series, [](const auto& entry) { return entry.has_value(); });
}

bool hourly_any_number_in(const SeriesMap& map)
{
    return std::ranges::any_of(map, [](const auto& entry) { return hourly_any_number(entry.second); });
}

bool hourly_zone_has_readings(const HourlyZone& zone)
{
    return hourly_any_number(zone.load_mw) || hourly_any_number_in(zone.generation_mw)
        || (zone.generation_by_type_mw && hourly_any_number_in(*zone.generation_by_type_mw))
        || (zone.storage_charging_mw && hourly_any_number(*zone.storage_charging_mw))
        || (zone.price_eur && hourly_any_number(*zone.price_eur));
}

}

HourlyDay merge(std::optional<HourlyDay> stored, const HourlyDay& fresh)
{
    // Days are never mixed: if the dates differ, the stored day is dropped and the fresh one
    // returned whole.
    if (!stored || stored->day != fresh.day)
        return fresh;
    HourlyDay merged = std::move(*stored);
    merged.version = 1;
    merged.updated_at = fresh.updated_at;
    merged.hours = fresh.hours;
    for (const auto& [code, zone] : fresh.zones) {
        // A new zone is copied complete; try_emplace leaves an existing one untouched, so it can
        // be merged below.
        auto [place, added] = merged.zones.try_emplace(code, zone);
        if (!added)
            hourly_merge_zone(place->second, zone);
    }
    for (const auto& [id, border] : fresh.borders) {
        auto [place, added] = merged.borders.try_emplace(id, border);
        if (!added) {
            hourly_overlay(place->second.forward_mw, border.forward_mw);
            hourly_overlay(place->second.reverse_mw, border.reverse_mw);
        }
    }
    return merged;
}

// Wider than has_reported_hour: production types, storage, prices and border flows count as well.
bool has_readings(const HourlyDay& day)
{
    return std::ranges::any_of(day.zones, [](const auto& entry) { return hourly_zone_has_readings(entry.second); })
        || std::ranges::any_of(day.borders, [](const auto& entry) {
               return hourly_any_number(entry.second.forward_mw) || hourly_any_number(entry.second.reverse_mw);
           });
}

HourlyDay filtered(HourlyDay day, std::span<const std::string> codes)
{
    // An empty list means no filter, not an empty result.
    if (codes.empty())
        return day;
    auto listed = [&](const std::string& code) { return std::ranges::find(codes, code) != codes.end(); };
    std::erase_if(day.zones, [&](const auto& entry) { return !listed(entry.first); });
    // A border stays if either end is listed: with just FR, the border from FR to ES is kept
    // although zone ES is removed.
    std::erase_if(
        day.borders, [&](const auto& entry) { return !listed(entry.second.from) && !listed(entry.second.to); });
    return day;
}

}

// Reading market boards into hourly days.
#include "energy/hourly/extract.h"

#include "energy/hourly/store.h"

#include <array>
#include <cmath>

namespace quillon_lib::energy_hourly {

namespace {

using ampora::json::Value;

// Turns a market board into an hourly day, and answers more cheaply whether a board reports
// anything for a day. Extraction checks the board as a whole first and fails with a message; after
// that, zones and borders are judged one by one and dropped silently if they don't fit. The 24
// hour stamps are computed from the day's text, and each zone and border must carry exactly those
// stamps. The groups listed here decide both which generation keys an extracted zone gets and
// which numbers count as a reported hour.
constexpr std::array<const char*, 8> generation_groups { "nuclear", "gas", "coal", "oil", "hydro", "wind", "solar",
    "other" };
// Added per index to midnight, so hour 23 starts 82,800,000 ms into the day.
constexpr int64_t hour_ms = 3'600'000;

// Returns null only for a missing key; a JSON null comes back as a pointer, so callers still test
// the type. They also make sure first that the value is an object.
const Value* board_member(const Value& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing key and a list that breaks the series rule give the same result, so callers can't tell
// them apart.
std::optional<Series> board_series(const Value& object, const char* key)
{
    const Value* value = board_member(object, key);
    return value ? series(*value) : std::nullopt;
}

// Only the boolean true marks a sample; 1 or "true" does not. A board that isn't an object gives
// false, which leaves extract to report the missing day.
bool board_is_sample(const Value& board)
{
    const Value* sample = board.is_object() ? board_member(board, "sample") : nullptr;
    return sample && sample->is_boolean() && sample->get<bool>();
}

std::optional<std::string> board_nonempty_text(const Value& object, const char* key)
{
    const Value* value = board_member(object, key);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        return std::nullopt;
    return value->get<std::string>();
}

// Ties values to hours by position: index i of a series is only meaningful if index i here is the
// expected stamp, so a list shifted by one hour is refused.
bool board_hours_match(const Value& object, const std::array<int64_t, hours_per_day>& hours)
{
    const Value* list = board_member(object, "hours");
    if (!list || !list->is_array() || list->size() != hours_per_day)
        return false;
    for (size_t i = 0; i < hours_per_day; ++i) {
        const Value& hour = (*list)[i];
        // A float is refused even when its value is equal, as with 1773457200000.0.
        if (!hour.is_number_integer())
            return false;
        // Unsigned numbers are compared as unsigned. The test for a negative expected hour is
        // needed there because the cast would turn -3600000 into a huge positive number that could
        // then match.
        if (hour.is_number_unsigned() ? hour.get<uint64_t>() != static_cast<uint64_t>(hours[i]) || hours[i] < 0
                                      : hour.get<int64_t>() != hours[i])
            return false;
    }
    return true;
}

std::optional<HourlyZone> board_zone(const Value& element, Route route, const std::array<int64_t, hours_per_day>& hours)
{
    // The only grounds for dropping a zone. Faults in the fields below cost just that field or
    // entry.
    if (!element.is_object() || !board_nonempty_text(element, "code") || !board_hours_match(element, hours))
        return std::nullopt;
    HourlyZone zone;
    if (const Value* by_type = board_member(element, "generationByTypeMw"); by_type && by_type->is_object()) {
        SeriesMap map;
        for (const auto& [code, value] : by_type->items()) {
            if (auto valid = series(value))
                map.emplace(code, *valid);
        }
        // If no production type was valid, the field stays absent instead of becoming an empty
        // map.
        if (!map.empty())
            zone.generation_by_type_mw = std::move(map);
    }
    if (const Value* countries = board_member(element, "countries"); countries && countries->is_array()) {
        for (const Value& country : *countries) {
            if (country.is_string() && !country.get_ref<const std::string&>().empty())
                zone.countries.push_back(country.get<std::string>());
        }
    }
    zone.published_at = board_nonempty_text(element, "publishedAt");
    zone.fetched_at = board_nonempty_text(element, "fetchedAt");
    // A missing or invalid load becomes 24 absent hours, and the zone is kept.
    zone.load_mw = board_series(element, "loadMw").value_or(Series {});
    const Value* generation = board_member(element, "generationMw");
    // Each listed group gets an entry, if need be with 24 absent hours, and groups not listed are
    // ignored.
    for (const char* group : generation_groups) {
        zone.generation_mw[group]
            = generation && generation->is_object() ? board_series(*generation, group).value_or(Series {}) : Series {};
    }
    zone.storage_charging_mw = board_series(element, "storageChargingMw");
    const Value* currency = board_member(element, "priceCurrency");
    // The field holds euros, so prices in another currency are left out, not converted. The match
    // is exact: "eur" doesn't count.
    if (currency && currency->is_string() && currency->get_ref<const std::string&>() == "EUR")
        zone.price_eur = board_series(element, "hourlyPriceEur");
    zone.source = route;
    return zone;
}

std::optional<HourlyBorder> board_border(const Value& element, const std::array<int64_t, hours_per_day>& hours)
{
    if (!element.is_object())
        return std::nullopt;
    auto id = board_nonempty_text(element, "id");
    auto from = board_nonempty_text(element, "from");
    auto to = board_nonempty_text(element, "to");
    auto forward = board_series(element, "forwardMw");
    auto reverse = board_series(element, "reverseMw");
    // A border is all or nothing: one bad series or empty name drops it. Series of nulls alone are
    // valid.
    if (!id || !from || !to || !forward || !reverse || !board_hours_match(element, hours))
        return std::nullopt;
    return HourlyBorder { *from, *to, *forward, *reverse };
}

// Looser than series: any length will do and other entries aren't checked, so [null, 1] is enough.
bool board_list_has_number(const Value* list)
{
    if (!list || !list->is_array())
        return false;
    for (const Value& entry : *list) {
        if (entry.is_number())
            return true;
    }
    return false;
}

}

std::optional<Series> series(const Value& value)
{
    if (!value.is_array() || value.size() != hours_per_day)
        return std::nullopt;
    Series result {};
    for (size_t i = 0; i < hours_per_day; ++i) {
        const Value& entry = value[i];
        if (entry.is_null())
            continue;
        // One bad entry discards the whole list. The type is tested first so that get runs only on
        // numbers.
        if (!entry.is_number() || !std::isfinite(entry.get<double>()))
            return std::nullopt;
        result[i] = entry.get<double>();
    }
    return result;
}

ampora::Result<HourlyDay> extract(const Value& board, Route route, const ampora::Clock& clock)
{
    // The order of these checks decides the message: a sample board with version 2 is reported as
    // a sample.
    if (board_is_sample(board))
        return ampora::fail("The board contains sample data.");
    const Value* day_text = board.is_object() ? board_member(board, "day") : nullptr;
    if (!day_text || !day_text->is_string())
        return ampora::fail("The board has no day.");
    const Value* version = board_member(board, "version");
    if (!version || !version->is_number_integer() || version->get<int64_t>() != 1)
        return ampora::fail("The board has an unsupported format.");
    HourlyDay day;
    day.day = day_text->get<std::string>();
    ampora::utc::Day date = TRY(parse_day(day.day));
    // The day count becomes UTC milliseconds; 2026-03-14 gives 1773446400000.
    int64_t midnight = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    for (size_t i = 0; i < hours_per_day; ++i)
        day.hours[i] = midnight + static_cast<int64_t>(i) * hour_ms;
    const Value* zones = board_member(board, "zones");
    if (!zones || !zones->is_array())
        return ampora::fail("The board has no zones.");
    for (const Value& element : *zones) {
        // A returned zone proves that code is non-empty text, so it can be read here directly. If
        // a code occurs twice, the later valid zone replaces the earlier one.
        if (auto zone = board_zone(element, route, day.hours))
            day.zones.insert_or_assign(element["code"].get<std::string>(), std::move(*zone));
    }
    if (const Value* borders = board_member(board, "borders"); borders && borders->is_array()) {
        for (const Value& element : *borders) {
            if (auto border = board_border(element, day.hours))
                day.borders.insert_or_assign(element["id"].get<std::string>(), std::move(*border));
        }
    }
    day.version = 1;
    day.updated_at = now(clock);
    return day;
}

// Checks neither the format version nor the hour stamps, so a true answer doesn't mean that
// extract will accept the board.
bool has_reported_hour(const Value& board, std::string_view day)
{
    if (!board.is_object())
        return false;
    const Value* board_day = board_member(board, "day");
    if (!board_day || !board_day->is_string() || board_day->get_ref<const std::string&>() != day
        || board_is_sample(board))
        return false;
    const Value* zones = board_member(board, "zones");
    if (!zones || !zones->is_array())
        return false;
    for (const Value& zone : *zones) {
        if (!zone.is_object())
            continue;
        if (board_list_has_number(board_member(zone, "loadMw")))
            return true;
        // Reached when the load has no number. Production types, storage and prices are not looked
        // at, so numbers there alone don't count.
        const Value* generation = board_member(zone, "generationMw");
        if (!generation || !generation->is_object())
            continue;
        for (const char* group : generation_groups) {
            if (board_list_has_number(board_member(*generation, group)))
                return true;
        }
    }
    return false;
}

}

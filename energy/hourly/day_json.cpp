// Writing and strictly reading the hourly day file.
#include "energy/hourly/day_json.h"

#include "platform/json/json.h"

#include <limits>

namespace quillon_lib::energy_hourly {

namespace {

using ampora::json::Value;

// Converts an hourly day to JSON and back. Writing goes from the day down through zones and
// borders to single series, with absent hours written as null. Reading follows the same shape, but
// each helper returns a Result, and TRY passes the first failure up, so one bad field rejects the
// whole day. The pointers handed out by the member helpers point into the parsed document, which
// read_day keeps alive until the values have been copied out.
Value hourly_series_json(const Series& series)
{
    Value list = Value::array();
    for (const auto& entry : series)
        list.push_back(ampora::json::number_or_null(entry));
    return list;
}

// The map iterates in key order, which fixes the order of the names in the output.
Value hourly_map_json(const SeriesMap& map)
{
    Value object = Value::object();
    for (const auto& [name, series] : map)
        ampora::json::append_unique(object, name, hourly_series_json(series));
    return object;
}

Value hourly_text_or_null(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

Value hourly_zone_json(const HourlyZone& zone)
{
    Value object = Value::object();
    object["countries"] = zone.countries;
    // Must stay in step with the two spellings hourly_read_zone accepts; a new route needs a
    // branch in both places.
    object["source"] = zone.source == Route::Direct ? "direct" : "published";
    object["publishedAt"] = hourly_text_or_null(zone.published_at);
    object["fetchedAt"] = hourly_text_or_null(zone.fetched_at);
    object["loadMw"] = hourly_series_json(zone.load_mw);
    object["generationMw"] = hourly_map_json(zone.generation_mw);
    // These three fields are left out when absent, unlike the timestamps above, which are written
    // as null. A map that is present but empty is still written, so it reads back as present.
    if (zone.generation_by_type_mw)
        object["generationByTypeMw"] = hourly_map_json(*zone.generation_by_type_mw);
    if (zone.storage_charging_mw)
        object["storageChargingMw"] = hourly_series_json(*zone.storage_charging_mw);
    if (zone.price_eur)
        object["priceEur"] = hourly_series_json(*zone.price_eur);
    return object;
}

Value hourly_border_json(const HourlyBorder& border)
{
    Value object = Value::object();
    object["from"] = border.from;
    object["to"] = border.to;
    object["forwardMw"] = hourly_series_json(border.forward_mw);
    object["reverseMw"] = hourly_series_json(border.reverse_mw);
    return object;
}

// Reading: every helper fails with a short note of what was wrong.
using ampora::fail;
using ampora::Result;

// The result points into the given object, so that object must outlive it. A key holding null
// counts as found here, and the type check that follows rejects it.
Result<const Value*> hourly_member(const Value& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end())
        return fail(std::string("missing field `") + key + "`");
    return &*found;
}

// Null or missing both count as absent for the optional keys.
const Value* hourly_optional_member(const Value& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Nothing is converted: the number 5 is an error, not the text "5".
Result<std::string> hourly_text(const Value& value)
{
    if (!value.is_string())
        return fail(ampora::json::invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<Series> hourly_read_series(const Value& value)
{
    // The length is checked before indexing, so the loop below can't run past the end of the list.
    if (!value.is_array() || value.size() != hours_per_day)
        return fail("a series needs 24 entries");
    // Starts with every hour absent, so a null entry needs no action: a null at index 3 leaves
    // hour 3 without a value.
    Series series {};
    for (size_t i = 0; i < hours_per_day; ++i) {
        const Value& entry = value[i];
        // Whole numbers are accepted too, so 51000 is read as 51000.0.
        if (entry.is_number())
            series[i] = entry.get<double>();
        else if (!entry.is_null())
            return fail(ampora::json::invalid_type(entry, "a number or null"));
    }
    return series;
}

Result<SeriesMap> hourly_read_map(const Value& value)
{
    if (!value.is_object())
        return fail(ampora::json::invalid_type(value, "a map"));
    SeriesMap map;
    // One bad series fails the whole map, whereas reading a board merely drops the bad production
    // type.
    for (const auto& [name, series] : value.items())
        map.emplace(name, TRY(hourly_read_series(series)));
    return map;
}

Result<HourlyZone> hourly_read_zone(const Value& value)
{
    if (!value.is_object())
        return fail(ampora::json::invalid_type(value, "a zone"));
    // Fields are read in a fixed order, so when several are wrong the first one in this order
    // gives the error.
    HourlyZone zone;
    const Value& countries = *TRY(hourly_member(value, "countries"));
    if (!countries.is_array())
        return fail(ampora::json::invalid_type(countries, "a list"));
    for (const Value& country : countries)
        zone.countries.push_back(TRY(hourly_text(country)));
    std::string source = TRY(hourly_text(*TRY(hourly_member(value, "source"))));
    if (source == "published")
        zone.source = Route::Published;
    else if (source == "direct")
        zone.source = Route::Direct;
    else
        return fail("unknown route");
    // A missing or null timestamp stays absent, but one of another type is an error. The optional
    // series and maps below follow the same rule.
    if (const Value* published = hourly_optional_member(value, "publishedAt"))
        zone.published_at = TRY(hourly_text(*published));
    if (const Value* fetched = hourly_optional_member(value, "fetchedAt"))
        zone.fetched_at = TRY(hourly_text(*fetched));
    zone.load_mw = TRY(hourly_read_series(*TRY(hourly_member(value, "loadMw"))));
    zone.generation_mw = TRY(hourly_read_map(*TRY(hourly_member(value, "generationMw"))));
    if (const Value* by_type = hourly_optional_member(value, "generationByTypeMw"))
        zone.generation_by_type_mw = TRY(hourly_read_map(*by_type));
    if (const Value* storage = hourly_optional_member(value, "storageChargingMw"))
        zone.storage_charging_mw = TRY(hourly_read_series(*storage));
    if (const Value* price = hourly_optional_member(value, "priceEur"))
        zone.price_eur = TRY(hourly_read_series(*price));
    return zone;
}

// Both series are required, though each may consist of nulls alone.
Result<HourlyBorder> hourly_read_border(const Value& value)
{
    if (!value.is_object())
        return fail(ampora::json::invalid_type(value, "a border"));
    HourlyBorder border;
    border.from = TRY(hourly_text(*TRY(hourly_member(value, "from"))));
    border.to = TRY(hourly_text(*TRY(hourly_member(value, "to"))));
    border.forward_mw = TRY(hourly_read_series(*TRY(hourly_member(value, "forwardMw"))));
    border.reverse_mw = TRY(hourly_read_series(*TRY(hourly_member(value, "reverseMw"))));
    return border;
}

}

Value day_json(const HourlyDay& day)
{
    Value object = Value::object();
    // The order of these assignments is the key order in the file, so moving one changes the
    // written bytes.
    object["version"] = day.version;
    object["day"] = day.day;
    object["updatedAt"] = day.updated_at;
    object["hours"] = day.hours;
    // Keyed by zone code; the code appears only as the key and is not repeated inside the zone.
    Value zones = Value::object();
    for (const auto& [code, zone] : day.zones)
        ampora::json::append_unique(zones, code, hourly_zone_json(zone));
    object["zones"] = std::move(zones);
    Value borders = Value::object();
    for (const auto& [id, border] : day.borders)
        ampora::json::append_unique(borders, id, hourly_border_json(border));
    object["borders"] = std::move(borders);
    return object;
}

std::string write_day(const HourlyDay& day) { return ampora::json::write(day_json(day)); }

// Checks types, lengths and number ranges, not meaning: the day's text is not parsed here, nor
// compared with the hours.
Result<HourlyDay> read_day(std::string_view text)
{
    Value value = TRY(ampora::json::read(text));
    if (!value.is_object())
        return fail(ampora::json::invalid_type(value, "an hourly day"));
    HourlyDay day;
    const Value& version = *TRY(hourly_member(value, "version"));
    // The type test comes first, so 1.0 or "1" fails before any number is taken out. The range
    // must be checked before the cast below, which would turn 256 into 0.
    if (!version.is_number_integer() || version.get<int64_t>() < 0 || version.get<int64_t>() > 255
        || (version.is_number_unsigned() && version.get<uint64_t>() > 255))
        return fail("the version is not 0 to 255");
    day.version = static_cast<uint8_t>(version.get<int64_t>());
    day.day = TRY(hourly_text(*TRY(hourly_member(value, "day"))));
    day.updated_at = TRY(hourly_text(*TRY(hourly_member(value, "updatedAt"))));
    const Value& hours = *TRY(hourly_member(value, "hours"));
    if (!hours.is_array() || hours.size() != hours_per_day)
        return fail("hours needs 24 entries");
    for (size_t i = 0; i < hours_per_day; ++i) {
        const Value& hour = hours[i];
        // An unsigned number above the signed maximum, such as 9223372036854775808, would turn
        // negative when read as int64_t, so it is refused first.
        if (!hour.is_number_integer()
            || (hour.is_number_unsigned() && hour.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
            return fail("an hour is not a signed 64-bit integer");
        day.hours[i] = hour.get<int64_t>();
    }
    const Value& zones = *TRY(hourly_member(value, "zones"));
    if (!zones.is_object())
        return fail(ampora::json::invalid_type(zones, "a map of zones"));
    // Zones are read completely before borders, so a bad zone is reported ahead of a bad border.
    for (const auto& [code, zone] : zones.items())
        day.zones.emplace(code, TRY(hourly_read_zone(zone)));
    const Value& borders = *TRY(hourly_member(value, "borders"));
    if (!borders.is_object())
        return fail(ampora::json::invalid_type(borders, "a map of borders"));
    for (const auto& [id, border] : borders.items())
        day.borders.emplace(id, TRY(hourly_read_border(border)));
    return day;
}

}

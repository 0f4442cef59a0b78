// Reading and writing the data-proxy records.
#include "energy/services/feeds.h"

#include <cmath>

namespace quillon_lib::energy_snapshot {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

record::Read<std::string> feed_text(const json::Value& value) { return record::text(value, {}); }
record::Read<bool> feed_boolean(const json::Value& value) { return record::boolean(value, {}); }

record::Read<GasRow> read_gas_row(const json::Value& value)
{
    GasRow row;
    std::pair<std::string_view, std::optional<double> GasRow::*> numbers[] = { { "full", &GasRow::full },
        { "gasInStorage", &GasRow::gasInStorage }, { "workingGasVolume", &GasRow::workingGasVolume },
        { "injection", &GasRow::injection }, { "withdrawal", &GasRow::withdrawal },
        { "lngInventory", &GasRow::lngInventory }, { "sendOut", &GasRow::sendOut } };
    TRY(record::fields(value, "struct GasRow", { "code", "name", "gasDayStart", "status" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "code")
                row.code = TRY(feed_text(member));
            else if (key == "name")
                row.name = TRY(feed_text(member));
            else if (key == "gasDayStart")
                row.gasDayStart = TRY(feed_text(member));
            else if (key == "status")
                row.status = TRY(feed_text(member));
            for (auto [name, field] : numbers) {
                if (key == name)
                    row.*field = TRY(record::optional_number(member, {}));
            }
            return {};
        }));
    return row;
}

// Zone members in their declared order, for the positional form.
record::Read<void> read_zone_member(size_t index, const json::Value& member, Zone& zone)
{
    switch (index) {
    case 0:
        zone.code = TRY(feed_text(member));
        break;
    case 1:
        zone.country = TRY(feed_text(member));
        break;
    case 2:
        zone.avgPriceEur = TRY(record::optional_number(member, {}));
        break;
    case 3:
        zone.avgLoadMw = TRY(record::optional_number(member, {}));
        break;
    default:
        zone.completeLoadWeight = TRY(feed_boolean(member));
        break;
    }
    return {};
}

record::Read<void> read_price_member(size_t index, const json::Value& member, PriceFeed& feed)
{
    switch (index) {
    case 0:
        feed.date = TRY(feed_text(member));
        break;
    case 1:
        feed.zones = TRY(read_zones(member));
        break;
    case 2:
        feed.sample = TRY(feed_boolean(member));
        break;
    default:
        feed.attribution = TRY(feed_text(member));
        break;
    }
    return {};
}

// A record given as an array of its members by position: every member but the optional trailing
// ones must be there, and no more than all of them.
template<typename T, typename ReadMember>
record::Read<T> read_by_position(
    const json::Value& value, std::string_view name, size_t required, size_t all, ReadMember read_member)
{
    T item;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i >= all)
            return record::fail("trailing characters", {});
        record::Read<void> read = read_member(i, value[i], item);
        if (!read)
            return record::nest(std::move(read).error(), i);
    }
    if (value.size() < required)
        return record::fail("invalid length " + std::to_string(value.size()) + ", expected " + std::string(name)
                + " with " + std::to_string(all) + " elements",
            {});
    return item;
}

constexpr std::string_view zone_members[] = { "code", "country", "avgPriceEur", "avgLoadMw", "completeLoadWeight" };
constexpr std::string_view price_members[] = { "date", "zones", "sample", "attribution" };

// A load that is not there weighs nothing, whatever the flag says.
Zone weighed(Zone zone)
{
    zone.completeLoadWeight = zone.completeLoadWeight && zone.avgLoadMw.has_value();
    return zone;
}

record::Read<Zone> read_zone(const json::Value& value)
{
    if (value.is_array())
        return weighed(TRY(read_by_position<Zone>(value, "struct Zone", 4, 5, read_zone_member)));
    Zone zone;
    TRY(record::fields(value, "struct Zone", { "code", "country" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            for (size_t i = 0; i < std::size(zone_members); ++i) {
                if (key == zone_members[i])
                    return read_zone_member(i, member, zone);
            }
            return {};
        }));
    return weighed(std::move(zone));
}

record::Read<ElectricityRow> read_electricity_row(const json::Value& value)
{
    ElectricityRow row;
    TRY(record::fields(value, "struct ElectricityRow", { "country", "partial" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "country")
                row.country = TRY(feed_text(member));
            else if (key == "partial")
                row.partial = TRY(feed_boolean(member));
            else if (key == "coverage")
                row.coverage = TRY(record::optional_number(member, {}));
            else if (key == "loadGwh")
                row.loadGwh = TRY(record::optional_number(member, {}));
            else if (key == "gasGwh")
                row.gasGwh = TRY(record::optional_number(member, {}));
            else if (key == "renewablesShare")
                row.renewablesShare = TRY(record::optional_number(member, {}));
            return {};
        }));
    return row;
}

}

record::Read<ElectricityStatus> read_electricity_status(const json::Value& value)
{
    ElectricityStatus status;
    TRY(record::fields(value, "struct ElectricityStatus", {},
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "latestCompleteDay")
                status.latestCompleteDay = TRY(record::optional_text(member, {}));
            return {};
        }));
    return status;
}

record::Read<GasFeed> read_gas_feed(const json::Value& value)
{
    GasFeed feed;
    TRY(record::fields(value, "struct GasFeed", { "gasDay", "countries", "sample" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "gasDay")
                feed.gasDay = TRY(feed_text(member));
            else if (key == "countries")
                feed.countries = TRY(record::list<GasRow>(member, read_gas_row));
            else if (key == "sample")
                feed.sample = TRY(feed_boolean(member));
            return {};
        }));
    return feed;
}

record::Read<std::vector<Zone>> read_zones(const json::Value& value) { return record::list<Zone>(value, read_zone); }

record::Read<PriceFeed> read_price_feed(const json::Value& value)
{
    if (value.is_array())
        return read_by_position<PriceFeed>(value, "struct PriceFeed", 4, 4, read_price_member);
    PriceFeed feed;
    TRY(record::fields(value, "struct PriceFeed", { "date", "zones", "sample", "attribution" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            for (size_t i = 0; i < std::size(price_members); ++i) {
                if (key == price_members[i])
                    return read_price_member(i, member, feed);
            }
            return {};
        }));
    return feed;
}

record::Read<ElectricityFeed> read_electricity_feed(const json::Value& value)
{
    ElectricityFeed feed;
    TRY(record::fields(value, "struct ElectricityFeed", { "day", "rows" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "day")
                feed.day = TRY(feed_text(member));
            else if (key == "rows")
                feed.rows = TRY(record::list<ElectricityRow>(member, read_electricity_row));
            else if (key == "sample")
                feed.sample = TRY(feed_boolean(member));
            return {};
        }));
    return feed;
}

record::Read<std::optional<PriceFeed>> read_optional_price_feed(const json::Value& value)
{
    if (value.is_null())
        return std::optional<PriceFeed>();
    return std::optional<PriceFeed>(TRY(read_price_feed(value)));
}

record::Read<std::optional<ElectricityFeed>> read_optional_electricity_feed(const json::Value& value)
{
    if (value.is_null())
        return std::optional<ElectricityFeed>();
    return std::optional<ElectricityFeed>(TRY(read_electricity_feed(value)));
}

namespace {

template<typename T, typename Decode>
ampora::Result<T> read_feed_text(std::string_view text, Decode decode)
{
    return record::parse<T>(text, [&](const json::Value& value, const record::Path&) { return decode(value); });
}

}

template<>
ampora::Result<ElectricityStatus> read_feed(std::string_view text)
{
    return read_feed_text<ElectricityStatus>(text, read_electricity_status);
}

template<>
ampora::Result<GasFeed> read_feed(std::string_view text)
{
    return read_feed_text<GasFeed>(text, read_gas_feed);
}

template<>
ampora::Result<PriceFeed> read_feed(std::string_view text)
{
    return read_feed_text<PriceFeed>(text, read_price_feed);
}

template<>
ampora::Result<ElectricityFeed> read_feed(std::string_view text)
{
    return read_feed_text<ElectricityFeed>(text, read_electricity_feed);
}

template<>
ampora::Result<json::Value> read_feed(std::string_view text)
{
    return json::read(text);
}

json::Value to_value(const GasRow& row)
{
    json::Value value = json::Value::object();
    value["code"] = row.code;
    value["full"] = json::number_or_null(row.full);
    value["gasDayStart"] = row.gasDayStart;
    value["gasInStorage"] = json::number_or_null(row.gasInStorage);
    value["injection"] = json::number_or_null(row.injection);
    value["lngInventory"] = json::number_or_null(row.lngInventory);
    value["name"] = row.name;
    value["sendOut"] = json::number_or_null(row.sendOut);
    value["status"] = row.status;
    value["withdrawal"] = json::number_or_null(row.withdrawal);
    value["workingGasVolume"] = json::number_or_null(row.workingGasVolume);
    return value;
}

json::Value to_value(const GasFeed& feed)
{
    json::Value rows = json::Value::array();
    for (const auto& row : feed.countries)
        rows.push_back(to_value(row));
    json::Value value = json::Value::object();
    value["countries"] = std::move(rows);
    value["gasDay"] = feed.gasDay;
    value["sample"] = feed.sample;
    return value;
}

json::Value to_value(const Zone& zone)
{
    json::Value value = json::Value::object();
    value["avgLoadMw"] = json::number_or_null(zone.avgLoadMw);
    value["avgPriceEur"] = json::number_or_null(zone.avgPriceEur);
    value["code"] = zone.code;
    value["completeLoadWeight"] = zone.completeLoadWeight;
    value["country"] = zone.country;
    return value;
}

json::Value to_value(const PriceFeed& feed)
{
    json::Value zones = json::Value::array();
    for (const auto& zone : feed.zones)
        zones.push_back(to_value(zone));
    json::Value value = json::Value::object();
    value["attribution"] = feed.attribution;
    value["date"] = feed.date;
    value["sample"] = feed.sample;
    value["zones"] = std::move(zones);
    return value;
}

}

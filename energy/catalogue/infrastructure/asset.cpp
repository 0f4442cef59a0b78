// Reading, writing and comparing inventory records.
#include "energy/catalogue/infrastructure/asset.h"

#include <algorithm>

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

// Only the unknown-field sentence reads this list, and it names the keys in this order; the
// written order comes from `asset_texts` and `write`. A new key needs an entry here as well as a
// branch in `read_asset`.
constexpr std::array<std::string_view, 12> asset_keys { "id", "name", "country", "kind", "technology", "coordinates",
    "capacity", "source", "sourceUrl", "vintage", "status", "details" };
constexpr std::array<std::string_view, 2> capacity_keys { "value", "unit" };

// Ties a JSON key to the string member that holds it, so that reading, both written forms and
// equality walk one table.
struct AssetText {
    std::string_view key;
    std::string Asset::*member;
};
// Row order is part of the text form: `write` puts the rows out in turn and slips coordinates and
// capacity in before "source". A text field without a row would be refused on reading and ignored
// by equality.
constexpr std::array<AssetText, 9> asset_texts { { { "id", &Asset::id }, { "name", &Asset::name },
    { "country", &Asset::country }, { "kind", &Asset::kind }, { "technology", &Asset::technology },
    { "source", &Asset::source }, { "sourceUrl", &Asset::sourceUrl }, { "vintage", &Asset::vintage },
    { "status", &Asset::status } } };

// The first key gets only its backtick and later ones a comma before it, so `capacity_keys` ends
// the sentence with "expected one of `value`, `unit`".
template<size_t N>
std::unexpected<record::Error> unknown_asset_field(std::string_view key, const std::array<std::string_view, N>& keys)
{
    std::string text = "unknown field `" + ampora::json::excerpt(key) + "`, expected one of ";
    for (size_t i = 0; i < keys.size(); ++i)
        text += (i > 0 ? ", `" : "`") + std::string(keys[i]) + "`";
    return record::fail(std::move(text), {});
}

// Both keys are required once a capacity is given. A failed TRY inside the lambda leaves only the
// lambda; the outer TRY then passes the error on to the caller.
record::Read<Capacity> read_capacity(const json::Value& value)
{
    Capacity capacity;
    TRY(record::fields(value, "struct Capacity", { "value", "unit" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "value")
                capacity.value = TRY(record::number(member, {}));
            else if (key == "unit")
                capacity.unit = TRY(record::text(member, {}));
            else
                return unknown_asset_field(key, capacity_keys);
            return {};
        }));
    return capacity;
}

record::Read<std::array<double, 2>> read_coordinates(const json::Value& value)
{
    if (!value.is_array())
        return record::invalid_type(value, "an array of length 2", {});
    // Checked before the loop, which indexes elements 0 and 1 without looking at the size again.
    if (value.size() != 2)
        return record::fail("invalid length " + std::to_string(value.size()) + ", expected an array of length 2", {});
    std::array<double, 2> coordinates {};
    for (size_t i = 0; i < 2; ++i) {
        auto number = record::number(value[i], {});
        // The element's index goes along with its error: 0 for a bad longitude, 1 for a bad
        // latitude.
        if (!number)
            return record::nest(std::move(number).error(), i);
        coordinates[i] = *number;
    }
    return coordinates;
}

record::Read<std::optional<Details>> read_details(const json::Value& value)
{
    // Null reads as absent, the same as a missing key. An empty object goes on to become a
    // present, empty map, which equality tells apart from absent.
    if (value.is_null())
        return std::optional<Details>();
    if (!value.is_object())
        return record::invalid_type(value, "a map", {});
    Details details;
    for (auto it = value.begin(); it != value.end(); ++it)
        details.emplace(it.key(), *it);
    return std::optional<Details>(std::move(details));
}

// Keeps only the message of a reading error, for callers that take an `ampora::Result`.
ampora::Result<Asset> worded(record::Read<Asset> read)
{
    if (!read)
        return ampora::fail(std::move(read).error().message);
    return std::move(*read);
}

}

// The match is exact, so "Hydro" finds nothing. The returned view points at a string literal and
// stays valid after the call.
std::optional<std::string_view> kind_unit(std::string_view kind)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> units { {
        { "generation", "MW" },
        { "planning", "MW" },
        { "hydro", "MW" },
        { "storage", "million m³" },
        { "lng", "Mt/year" },
    } };
    for (const auto& [name, unit] : units) {
        if (name == kind)
            return unit;
    }
    return std::nullopt;
}

// The values are compared exactly, without tolerance. A NaN value makes a capacity unequal even to
// its own copy.
bool operator==(const Capacity& a, const Capacity& b) { return a.value == b.value && a.unit == b.unit; }

bool operator==(const Asset& a, const Asset& b)
{
    for (const auto& text : asset_texts) {
        if (a.*text.member != b.*text.member)
            return false;
    }
    if (a.coordinates != b.coordinates || a.capacity != b.capacity)
        return false;
    // Presence must agree first; after this and the next test both sides hold a map and can be
    // dereferenced.
    if (a.details.has_value() != b.details.has_value())
        return false;
    if (!a.details)
        return true;
    // Both maps are ordered by key, so walking them in step pairs equal keys; maps of different
    // sizes are unequal.
    return std::ranges::equal(*a.details, *b.details, [](const auto& left, const auto& right) {
        return left.first == right.first && json::equal(left.second, right.second);
    });
}

record::Read<Asset> read_asset(const json::Value& value)
{
    Asset asset;
    // The listed keys are the required ones. Capacity and details are left out of the list, so a
    // record may lack either.
    TRY(record::fields(value, "struct Asset",
        { "id", "name", "country", "kind", "technology", "coordinates", "source", "sourceUrl", "vintage", "status" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "coordinates") {
                asset.coordinates = TRY(read_coordinates(member));
            } else if (key == "capacity") {
                // A null capacity leaves the optional empty. `write` puts null for an absent one,
                // so refusing it here would break reading back.
                if (!member.is_null())
                    asset.capacity = TRY(read_capacity(member));
            } else if (key == "details") {
                asset.details = TRY(read_details(member));
            } else {
                auto text = std::ranges::find(asset_texts, key, &AssetText::key);
                if (text == asset_texts.end())
                    return unknown_asset_field(key, asset_keys);
                // `->` binds tighter than `.*`, so this assigns to the member of `asset` that the
                // found row points at.
                asset.*text->member = TRY(record::text(member, {}));
            }
            return {};
        }));
    return asset;
}

ampora::Result<Asset> read_asset_value(const json::Value& value) { return worded(read_asset(value)); }

ampora::Result<Asset> read_asset_text(std::string_view text)
{
    // The path handed to the lambda is dropped, as `read_asset` takes none.
    return record::parse<Asset>(text, [](const json::Value& value, const record::Path&) { return read_asset(value); });
}

void write(json::TextWriter& out, const Asset& asset)
{
    out.begin_object();
    for (const auto& text : asset_texts) {
        // Reaching "source" is the cue for the two keys that are not plain text, giving
        // technology, coordinates, capacity, source. Without a "source" row neither would be
        // written.
        if (text.key == "source") {
            out.key("coordinates");
            out.begin_array();
            out.number(asset.coordinates[0]);
            out.number(asset.coordinates[1]);
            out.end_array();
            out.key("capacity");
            if (asset.capacity) {
                out.begin_object();
                out.key("value");
                out.number(asset.capacity->value);
                out.key("unit");
                out.string(asset.capacity->unit);
                out.end_object();
            } else {
                out.null();
            }
        }
        out.key(text.key);
        out.string(asset.*text.member);
    }
    // Present but empty details are written as `{}`, so they read back as present.
    if (asset.details) {
        out.key("details");
        out.begin_object();
        for (const auto& [key, value] : *asset.details) {
            out.key(key);
            out.value(value);
        }
        out.end_object();
    }
    out.end_object();
}

std::string asset_text(const Asset& asset)
{
    json::TextWriter out(json::Layout::Compact);
    write(out, asset);
    return out.take();
}

json::Value asset_value(const Asset& asset)
{
    json::Value value = json::Value::object();
    // Insertion order does not matter in this form, because the whole value is sorted before it is
    // returned.
    for (const auto& text : asset_texts)
        value[std::string(text.key)] = asset.*text.member;
    value["coordinates"] = json::Value::array(
        { json::number_or_null(asset.coordinates[0]), json::number_or_null(asset.coordinates[1]) });
    if (asset.capacity) {
        value["capacity"] = json::Value { { "unit", asset.capacity->unit },
            { "value", json::number_or_null(asset.capacity->value) } };
    } else {
        value["capacity"] = nullptr;
    }
    if (asset.details) {
        json::Value details = json::Value::object();
        for (const auto& [key, member] : *asset.details)
            details[key] = member;
        value["details"] = std::move(details);
    }
    return json::sorted(value);
}

}

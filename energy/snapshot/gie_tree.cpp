// Reading GIE's country tree.
#include "energy/snapshot/gie_tree.h"

#include "energy/records/dated.h"
#include "energy/records/directory.h"

#include <algorithm>
#include <cmath>

namespace quillon_lib::energy_snapshot::dated {

namespace {

using ampora::json::Value;

std::string gie_ascii_case(std::string_view text, bool upper)
{
    std::string changed(text);
    for (char& c : changed) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return changed;
}

const Value* gie_member(const Value& object, std::string_view name)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> gie_numeric(const Value& object, std::string_view name)
{
    const Value* member = gie_member(object, name);
    return member ? numeric(*member) : std::nullopt;
}

// A figure given either as itself or as an object holding it under "lng".
std::optional<double> gie_lng_figure(const Value* value)
{
    if (!value)
        return std::nullopt;
    if (const Value* lng = gie_member(*value, "lng"))
        return numeric(*lng);
    return numeric(*value);
}

// The first ten bytes of the day's start, unless the cut would split a character.
std::string gie_day_start(const Value& child)
{
    const Value* start = gie_member(child, "gasDayStart");
    if (!start || !start->is_string())
        return {};
    const std::string& text = start->get_ref<const std::string&>();
    if (text.size() < 10)
        return {};
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80)
        return {};
    return text.substr(0, 10);
}

std::string gie_status(const Value& child)
{
    const Value* status = gie_member(child, "status");
    if (status && status->is_string()) {
        const std::string& text = status->get_ref<const std::string&>();
        if (text == "C" || text == "E")
            return text;
    }
    return "N";
}

std::optional<double> gie_fill(const Value& child, std::optional<double> lng_inventory)
{
    if (auto full = gie_numeric(child, "full"))
        return full;
    std::optional<double> capacity = gie_lng_figure(gie_member(child, "dtmi"));
    if (!capacity || !lng_inventory || *capacity <= 0)
        return std::nullopt;
    // Percent with two decimals, halves away from zero.
    return std::round(*lng_inventory / *capacity * 10000) / 100;
}

bool gie_pre_brexit(const Value& child)
{
    const Value* name = gie_member(child, "name");
    return name && name->is_string()
        && gie_ascii_case(name->get_ref<const std::string&>(), false).find("(pre-brexit)") != std::string::npos;
}

}

ampora::Result<GasFeed> read_gie_tree(const Value& document, std::string_view requested_day)
{
    const Value* data = gie_member(document, "data");
    if (!data || !data->is_array())
        return ampora::fail("The answer holds no data list.");
    GasFeed feed;
    for (const Value& element : *data) {
        const Value* code = gie_member(element, "code");
        if (!code || !code->is_string())
            continue;
        std::string area = gie_ascii_case(code->get_ref<const std::string&>(), true);
        if (area != "EU" && area != "NE")
            continue;
        const Value* children = gie_member(element, "children");
        if (!children || !children->is_array())
            continue;
        for (const Value& child : *children) {
            if (gie_pre_brexit(child))
                continue;
            std::string day_start = gie_day_start(child);
            if (!day(day_start) || day_start > requested_day)
                return ampora::fail("A country reports an unusable gas day.");
            if (!feed.countries.empty() && day_start != feed.countries.front().gasDayStart)
                return ampora::fail("The countries report different gas days.");
            const Value* child_code = gie_member(child, "code");
            if (!child_code || !child_code->is_string())
                return ampora::fail("A country has no code.");
            GasRow row;
            row.code = normal_country_code(gie_ascii_case(child_code->get_ref<const std::string&>(), true));
            const Value* name = gie_member(child, "name");
            row.name = name && name->is_string() ? name->get<std::string>() : std::string();
            row.gasDayStart = std::move(day_start);
            row.status = gie_status(child);
            const Value* inventory = gie_member(child, "lngInventory");
            if (!inventory || inventory->is_null())
                inventory = gie_member(child, "inventory");
            row.lngInventory = gie_lng_figure(inventory);
            row.full = gie_fill(child, row.lngInventory);
            row.gasInStorage = gie_numeric(child, "gasInStorage");
            row.workingGasVolume = gie_numeric(child, "workingGasVolume");
            row.injection = gie_numeric(child, "injection");
            row.withdrawal = gie_numeric(child, "withdrawal");
            row.sendOut = gie_numeric(child, "sendOut");
            feed.countries.push_back(std::move(row));
        }
    }
    if (feed.countries.empty())
        return ampora::fail("The answer holds no country.");
    feed.gasDay = feed.countries.front().gasDayStart;
    return feed;
}

}

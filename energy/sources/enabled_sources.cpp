// Decoding of the stored source switches.
#include "energy/sources/enabled_sources.h"

#include "energy/sources/source_facts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quillon_lib::device_settings {

namespace json = ampora::json;
using ampora::fail;

namespace {

// The table's switches, which must be as many as the enumeration has: a stored array is read by position.
std::span<const std::string_view> switch_names()
{
    static const std::span<const std::string_view> names = [] {
        auto table = energy_snapshot::switch_names();
        if (table.size() != source_count) {
            std::fprintf(
                stderr, "The built-in source table has %zu switches, the program %zu.\n", table.size(), source_count);
            std::abort();
        }
        return table;
    }();
    return names;
}

std::string expected_names()
{
    std::string text = "expected one of ";
    for (size_t i = 0; i < switch_names().size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "`" + std::string(switch_names()[i]) + "`";
    }
    return text;
}

ampora::Result<bool> read_switch(const json::Value& value)
{
    if (!value.is_boolean())
        return fail(json::invalid_type(value, "a boolean"));
    return value.get<bool>();
}

}

std::string_view source_name(Source source) { return switch_names()[static_cast<size_t>(source)]; }

std::optional<Source> source_of(std::string_view name)
{
    const auto names = switch_names();
    const auto position = std::ranges::find(names, name);
    if (position == names.end())
        return std::nullopt;
    return static_cast<Source>(position - names.begin());
}

ampora::Result<Switches> decode_switches(const json::Value& value)
{
    Switches switches = default_switches;
    if (value.is_object()) {
        // Repeated members never get this far: the strict JSON reader refuses them.
        for (auto& [name, member] : value.items()) {
            const auto source = source_of(name);
            if (!source)
                return fail("unknown field `" + ampora::json::excerpt(name) + "`, " + expected_names());
            switches[static_cast<size_t>(*source)] = TRY(read_switch(member));
        }
        return switches;
    }
    if (value.is_array()) {
        if (value.size() > source_count) {
            return fail("invalid length " + std::to_string(value.size()) + ", expected at most "
                + std::to_string(source_count) + " source switches");
        }
        for (size_t i = 0; i < value.size(); ++i)
            switches[i] = TRY(read_switch(value[i]));
        return switches;
    }
    return fail(json::invalid_type(value, "a map or a sequence of source switches"));
}

}

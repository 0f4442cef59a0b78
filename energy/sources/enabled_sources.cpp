// Decoding of the stored source switches.
#include "energy/sources/enabled_sources.h"

namespace quillon_lib::device_settings {

namespace json = ampora::json;
using ampora::fail;

namespace {

constexpr std::array<std::string_view, source_count> switch_names {
    "eex",
    "energinet",
    "elexon",
    "desnzFuel",
    "energinetGas",
    "elia",
    "fingrid",
    "zenthal",
    "emodnetWind",
    "repd",
    "nveReservoir",
    "netzProjections",
};

std::string expected_names()
{
    std::string text = "expected one of ";
    for (size_t i = 0; i < switch_names.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "`" + std::string(switch_names[i]) + "`";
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

std::string_view source_name(Source source) { return switch_names[static_cast<size_t>(source)]; }

ampora::Result<Switches> decode_switches(const json::Value& value)
{
    Switches switches = default_switches;
    if (value.is_object()) {
        // Repeated members never get this far: the strict JSON reader refuses them.
        for (auto& [name, member] : value.items()) {
            auto position = std::find(switch_names.begin(), switch_names.end(), name);
            if (position == switch_names.end())
                return fail("unknown field `" + ampora::json::excerpt(name) + "`, " + expected_names());
            switches[static_cast<size_t>(position - switch_names.begin())] = TRY(read_switch(member));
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

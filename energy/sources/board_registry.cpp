// The registry file is linked in whole and read on first use; a fault in it is a fault of the build, which
// the registry's unit test catches, so reading it stops the process rather than returning an error.
#include "energy/sources/board_registry.h"

#include "platform/embed/embedded_file.h"
#include "platform/json/json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

AMPORA_EMBED_FILE(ampora_board_registry, AMPORA_BOARD_REGISTRY);

namespace quillon_lib::energy_snapshot::generation {

namespace {

namespace json = ampora::json;

[[noreturn]] void broken(std::string_view why)
{
    std::fprintf(stderr, "The built-in board registry is broken: %.*s\n", int(why.size()), why.data());
    std::abort();
}

const std::string& text_of(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        broken(std::string("an entry has no text \"") + key + "\"");
    }
    return found->get_ref<const std::string&>();
}

const json::Value& list_of(const json::Value& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) {
        broken(std::string("it has no list \"") + key + "\"");
    }
    return *found;
}

struct Registry {
    json::Value document;
    std::deque<std::vector<std::string_view>> zone_countries_of;
    std::vector<ZoneCode> zones;
    std::vector<std::string_view> zone_codes;
    std::vector<BoardCountry> countries;
    std::vector<std::string_view> countries_with_zones;
    std::vector<BoardBorder> borders;
    RegistrySources sources;

    Registry()
    {
        auto read = json::read(AMPORA_EMBEDDED_BYTES(ampora_board_registry));
        if (!read) {
            broken(read.error().message);
        }
        document = std::move(*read);
        if (!document.is_object()) {
            broken("it is not an object");
        }
        const auto found = document.find("sources");
        if (found == document.end() || !found->is_object()) {
            broken("it does not say where its lists come from");
        }
        const auto& source_texts = *found;
        sources
            = { text_of(source_texts, "zones"), text_of(source_texts, "countries"), text_of(source_texts, "borders") };
        for (const auto& zone : list_of(document, "zones")) {
            auto& served = zone_countries_of.emplace_back();
            for (const auto& country : list_of(zone, "countries")) {
                if (!country.is_string()) {
                    broken("a zone's country is not a text");
                }
                served.push_back(country.get_ref<const std::string&>());
            }
            zones.push_back({ text_of(zone, "code"), text_of(zone, "eic"), served });
            zone_codes.push_back(zones.back().zone);
        }
        for (const auto& country : list_of(document, "countries")) {
            countries.push_back({ text_of(country, "code"), text_of(country, "name") });
            for (const auto& zone : zones) {
                if (std::ranges::find(zone.countries, countries.back().code) != zone.countries.end()) {
                    countries_with_zones.push_back(countries.back().code);
                    break;
                }
            }
        }
        for (const auto& border : list_of(document, "borders")) {
            borders.push_back({ text_of(border, "from"), text_of(border, "to") });
        }
    }
};

const Registry& registry()
{
    // Never destroyed: the views it hands out stay valid to the end of the process.
    static const Registry* const read = new Registry();
    return *read;
}

}

std::span<const ZoneCode> zone_codes() { return registry().zones; }

std::span<const std::string_view> board_zones() { return registry().zone_codes; }

std::optional<std::string_view> eic_of(std::string_view zone)
{
    for (const auto& code : registry().zones) {
        if (code.zone == zone) {
            return code.eic;
        }
    }
    return std::nullopt;
}

std::span<const BoardCountry> board_countries() { return registry().countries; }

std::span<const std::string_view> zone_countries() { return registry().countries_with_zones; }

std::span<const BoardBorder> board_borders() { return registry().borders; }

const RegistrySources& registry_sources() { return registry().sources; }

}

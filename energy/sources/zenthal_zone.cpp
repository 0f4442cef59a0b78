// The built-in bidding-zone list.
#include "energy/sources/zenthal_zone.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quillon_lib::zenthal {

namespace {

// "IT-Calabria" is a zone of the generation board, not of this service.
constexpr std::string_view built_in_zones = R"([
  "AT", "BE", "BG", "CH", "CZ", "DE-LU", "DK1", "DK2", "EE", "ES", "FI", "FR",
  "GR", "HR", "HU", "IT-NORTH", "IT-CNORTH", "IT-CSOUTH", "IT-SOUTH", "IT-Sardinia",
  "IT-Sicily", "LT", "LV", "NL", "NO1", "NO2", "NO3", "NO4", "NO5", "PL", "PT",
  "RO", "RS", "SE1", "SE2", "SE3", "SE4", "SI", "SK", "UA-BEI", "UA-IPS"
])";

constexpr size_t zone_count = 41;

[[noreturn]] void damaged(const std::string& why)
{
    std::fprintf(stderr, "The built-in bidding-zone list is damaged: %s\n", why.c_str());
    std::fflush(stderr);
    std::abort();
}

std::vector<std::string> parse_zones()
{
    auto value = ampora::json::read(built_in_zones);
    if (!value)
        damaged(value.error().message);
    if (!value->is_array() || value->size() != zone_count)
        damaged("expected 41 codes");
    std::vector<std::string> codes;
    for (auto& code : *value) {
        if (!code.is_string())
            damaged("a code is not a string");
        codes.push_back(code.get<std::string>());
    }
    return codes;
}

const std::vector<std::string>& zones()
{
    // Initialised once, also when several threads ask at the same time; read-only afterwards.
    static const std::vector<std::string> codes = parse_zones();
    return codes;
}

}

std::span<const std::string> zone_codes() { return zones(); }

std::optional<Zone> Zone::from_code(std::string_view code)
{
    for (const std::string& known : zones()) {
        if (known == code)
            return Zone(known);
    }
    return std::nullopt;
}

Zone Zone::default_zone()
{
    auto zone = from_code("NO5");
    if (!zone)
        damaged("the default zone NO5 is missing");
    return *zone;
}

ampora::Result<Zone> Zone::read(const ampora::json::Value& value)
{
    if (!value.is_string())
        return ampora::fail(ampora::json::invalid_type(value, "a string"));
    if (auto zone = from_code(value.get_ref<const std::string&>()))
        return *zone;
    return ampora::fail("Choose a supported zenthal bidding zone.");
}

}

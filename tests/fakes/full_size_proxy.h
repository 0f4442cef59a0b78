// The data proxy's day answers at the size they have for all of Europe: the AGSI+ and ALSI pages with a row for
// every country the board frames, the zone prices and the published board with every registered bidding zone,
// the electricity table with a row for every country. Each row repeats one row of the small fixture it grows
// (Austria's storage, France's LNG terminal, Austria's zone and table row) under the country's or zone's own
// code: the figures are the fixtures', not any real day's.
#pragma once

#include "energy/sources/board_registry.h"
#include "platform/json/json.h"
#include "tests/fakes/data_proxy.h"

#include <string>

namespace ampora::fakes {

namespace full_size {

namespace registry = quillon_lib::energy_snapshot::generation;

// `list` of the fixture replaced by one copy of its first row for each of `codes`, `fill` naming each copy.
template<typename Codes, typename Fill>
std::string grown(const std::string& fixture, const char* list, const Codes& codes, Fill fill)
{
    json::Value document = json::Value::parse(fixture);
    const json::Value first = document[list][0];
    document[list] = json::Value::array();
    for (const auto& code : codes) {
        json::Value row = first;
        fill(row, code);
        document[list].push_back(std::move(row));
    }
    return document.dump(2);
}

}

// Replaces the fixtures' day answers for `day` with their full-size forms.
inline void serve_full_size_day(DataProxy& proxy, const std::string& day)
{
    using full_size::grown;
    namespace registry = full_size::registry;
    const auto countries = registry::board_countries();
    const auto zones = registry::zone_codes();
    const auto gas_row = [](json::Value& row, const registry::BoardCountry& country) {
        row["code"] = country.code;
        row["name"] = country.name;
    };
    const auto zone_row = [](json::Value& row, const registry::ZoneCode& zone) {
        row["code"] = zone.zone;
        row["country"] = zone.countries.empty() ? std::string_view() : zone.countries[0];
    };
    const auto board_zone = [](json::Value& row, const registry::ZoneCode& zone) {
        row["code"] = zone.zone;
        row["countries"] = json::Value::array();
        for (std::string_view country : zone.countries)
            row["countries"].push_back(country);
    };
    const auto table_row
        = [](json::Value& row, const registry::BoardCountry& country) { row["country"] = country.code; };
    const std::string dated = "?date=" + day;
    proxy.answer("agsi/snapshot" + dated,
        { 200, grown(DataProxy::fixture("agsi_snapshot", day), "countries", countries, gas_row) });
    proxy.answer("alsi/snapshot" + dated,
        { 200, grown(DataProxy::fixture("alsi_snapshot", day), "countries", countries, gas_row) });
    proxy.answer(
        "power/latest" + dated, { 200, grown(DataProxy::fixture("power_latest", day), "zones", zones, zone_row) });
    proxy.answer(
        "entsoe/board" + dated, { 200, grown(DataProxy::fixture("entsoe_board", day), "zones", zones, board_zone) });
    proxy.answer(
        "entsoe/table" + dated, { 200, grown(DataProxy::fixture("entsoe_table", day), "rows", countries, table_row) });
}

}

// Figures and notes from the gas, electricity and price feeds.
#include "energy/snapshot/adders.h"

#include "energy/records/directory.h"
#include "energy/snapshot/metric_ranges.h"
#include "energy/sources/registered_zones.h"

#include <algorithm>
#include <map>

namespace quillon_lib::energy_snapshot {

namespace {

struct GasFigure {
    const char* key;
    const char* label;
    std::optional<double> GasRow::*value;
    const char* unit;
};

constexpr GasFigure storage_figures[] = {
    { "storageFill", "Gas storage fill", &GasRow::full, "%" },
    { "storageVolume", "Gas in storage", &GasRow::gasInStorage, "TWh" },
    { "storageCapacity", "Working gas capacity", &GasRow::workingGasVolume, "TWh" },
    { "injection", "Gas injection", &GasRow::injection, "GWh/d" },
    { "withdrawal", "Gas withdrawal", &GasRow::withdrawal, "GWh/d" },
};

constexpr GasFigure lng_figures[] = {
    { "lngFill", "LNG tank fill", &GasRow::full, "%" },
    { "lngSendOut", "LNG send-out", &GasRow::sendOut, "GWh/d" },
    { "lngInventory", "LNG inventory", &GasRow::lngInventory, "thousand m³" },
};

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The load-weighted national price of a country's zones, or none when any weight or price is
// missing or the weights do not add up to a positive load.
std::optional<double> national_price(const std::vector<const Zone*>& zones)
{
    if (zones.size() == 1)
        return zones[0]->avgPriceEur;
    double weighted = 0;
    double load = 0;
    for (const Zone* zone : zones) {
        if (!zone->completeLoadWeight || !zone->avgPriceEur || !zone->avgLoadMw || *zone->avgLoadMw < 0)
            return std::nullopt;
        weighted += *zone->avgPriceEur * *zone->avgLoadMw;
        load += *zone->avgLoadMw;
    }
    if (load <= 0)
        return std::nullopt;
    return weighted / load;
}

std::vector<std::string> impossible_gas_dropped(GasFeed& feed, GasKind kind)
{
    std::span<const GasFigure> figures = kind == GasKind::Storage ? std::span<const GasFigure>(storage_figures)
                                                                  : std::span<const GasFigure>(lng_figures);
    std::vector<std::string> dropped;
    for (GasRow& row : feed.countries) {
        for (const GasFigure& figure : figures) {
            std::optional<double>& value = row.*figure.value;
            if (!value)
                continue;
            if (auto reason = impossible(figure.key, *value)) {
                dropped.push_back("Dropped " + std::string(figure.label) + " " + figure_text(*value) + " " + figure.unit
                    + " for " + row.code + ": " + std::string(*reason) + ".");
                value.reset();
            }
        }
    }
    return dropped;
}

}

ampora::Result<void> add_gas(CountryTable& table, const GasFeed& feed, GasKind kind)
{
    std::string_view key = kind == GasKind::Storage ? "storage" : "lng";
    std::string_view label = kind == GasKind::Storage ? "Gas storage" : "LNG";
    std::span<const GasFigure> figures = kind == GasKind::Storage ? std::span<const GasFigure>(storage_figures)
                                                                  : std::span<const GasFigure>(lng_figures);
    if (feed.countries.empty())
        return ampora::fail("The " + std::string(key) + " feed has no country rows");
    for (const GasRow& row : feed.countries) {
        if (row.gasDayStart != feed.gasDay)
            return ampora::fail("Mixed observation dates in " + std::string(key));
        Country* country = TRY(energy_snapshot::country(table, row.code, row.name));
        if (row.status != "C" && row.status != "E" && row.status != "N")
            return ampora::fail("Unknown " + std::string(label) + " reporting status: " + row.status);
        if (row.status == "N") {
            country->notes.push_back(std::string(label) + " has no reported data for " + feed.gasDay + ".");
            continue;
        }
        if (row.status == "E")
            country->notes.push_back(std::string(label) + " figures for " + feed.gasDay + " are estimated.");
        for (const GasFigure& figure : figures)
            country->record(key, figure.key, figure.label, row.*figure.value, figure.unit);
    }
    return {};
}

ampora::Result<std::vector<std::string>> add_possible_gas(CountryTable& table, GasFeed& feed, GasKind kind)
{
    std::vector<std::string> dropped = impossible_gas_dropped(feed, kind);
    TRY(add_gas(table, feed, kind));
    return dropped;
}

ampora::Result<void> add_electricity(CountryTable& table, const ElectricityFeed& feed)
{
    constexpr std::string_view source_key = "electricity";
    for (const ElectricityRow& row : feed.rows) {
        Country* country = TRY(energy_snapshot::country(table, row.country, row.country));
        country->loadCoverage = row.coverage;
        auto zones = generation::registered_zones(country->code);
        if (std::ranges::find(zones, std::string_view("DE-LU")) != zones.end()) {
            country->notes.push_back("ENTSO-E reports Germany and Luxembourg together in DE-LU. ENTSO-E gives no "
                                     "separate national totals.");
            continue;
        }
        if (row.coverage != 1.0) {
            country->notes.push_back(
                "ENTSO-E load coverage is incomplete for " + feed.day + ". ENTSO-E gives no national demand total.");
            continue;
        }
        country->record(source_key, "demand", "Electricity demand", row.loadGwh, "GWh");
        if (row.partial) {
            country->notes.push_back("Production observations are incomplete for " + feed.day + ".");
            continue;
        }
        if (zones.size() > 1) {
            country->notes.push_back("The source gives no zone coverage by production type. Ampora cannot calculate "
                                     "gas-fired generation or renewable share.");
            continue;
        }
        country->record(source_key, "gasGeneration", "Gas-fired generation", row.gasGwh, "GWh");
        if (row.renewablesShare)
            country->record(
                source_key, "renewablesShare", "Renewables share of demand", *row.renewablesShare * 100, "%");
    }
    return {};
}

ampora::Result<void> add_prices(CountryTable& table, const PriceFeed& feed)
{
    std::map<std::string, std::vector<const Zone*>> groups;
    for (const Zone& zone : feed.zones)
        groups[zone.country].push_back(&zone);
    for (const auto& [code, zones] : groups) {
        Country* country = TRY(energy_snapshot::country(table, code, code));
        auto registered = generation::registered_zones(country->code);
        bool every_zone = registered.empty()
            || (registered.size() == zones.size() && std::ranges::all_of(registered, [&](std::string_view wanted) {
                   return std::ranges::any_of(
                       zones, [&](const Zone* zone) { return same_ignoring_case(zone->code, wanted); });
               }));
        std::optional<double> price = every_zone ? national_price(zones) : std::nullopt;
        if (!price && registered.size() >= 2)
            country->notes.push_back("A national day-ahead price requires a price and a full market day of load "
                                     "weights for every bidding zone.");
        country->record("prices", "price", "Day-ahead electricity price", price, "€/MWh");
    }
    return {};
}

}

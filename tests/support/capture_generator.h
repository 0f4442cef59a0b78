// Made-up energy captures for tests and benchmarks, and their storage in a library project the way
// the capture store lays them out (Sources/Captures/<capture id>/Europe.json).
#pragma once

#include "energy/catalogue/capture_key.h"
#include "energy/records/snapshot_json.h"
#include "library/store/library.h"

#include <stdexcept>
#include <string>

namespace quillon_lib::energy_snapshot::testing {

struct CaptureShape {
    // Countries, each with a week of generation days and a few metrics.
    size_t countries = 2;
    // Board zones, each with this many dated readings.
    size_t zones = 2;
    size_t readings_per_zone = 2;
};

// A capture of `day` (YYYY-MM-DD) taken at noon UTC of that day: sources and feed results reported
// for the day, countries "C0".."Cn" (the first is "DE"), zones "Z0".. with dated board readings.
inline EnergySnapshot generated_capture(const std::string& day, CaptureShape shape = {}, bool dated = false)
{
    EnergySnapshot capture;
    capture.capturedAt = day + "T12:00:00.000000000Z";
    if (dated)
        capture.requestedDay = day;
    capture.sources.push_back({ "entsoe", "ENTSO-E", day, "https://example.invalid/entsoe", false, "" });
    capture.sources.push_back({ "generationWeek", "Generation", day, "https://example.invalid/gen", false, "" });
    capture.feedResults.push_back({ std::nullopt, day, FeedOutcome::Reported, "entsoe", FeedStatus::Available, "" });
    ampora::json::Value board = { { "day", day }, { "countries", ampora::json::Value::array() },
        { "zones", ampora::json::Value::array() }, { "borders", ampora::json::Value::array() } };
    for (size_t c = 0; c < shape.countries; ++c) {
        Country country;
        country.code = c == 0 ? "DE" : "C" + std::to_string(c);
        country.name = "Country " + country.code;
        country.region = "Europe";
        country.generationWeek = std::vector<generation::GenerationDay> { { day, 1234.5, 3, 3,
            generation::Coverage::Complete, "https://example.invalid/gen" } };
        country.metrics.push_back({ "load", "Load", 41000.0 + static_cast<double>(c), "MW", "entsoe" });
        country.metrics.push_back({ "price", "Price", 88.5, "EUR/MWh", "prices" });
        capture.countries.push_back(std::move(country));
        board["countries"].push_back({ { "code", capture.countries.back().code }, { "name", "n" },
            { "load", { { "period", day + "T00:00Z/P1D" }, { "value", 41000.0 } } } });
    }
    for (size_t z = 0; z < shape.zones; ++z) {
        ampora::json::Value zone = { { "code", "Z" + std::to_string(z) }, { "name", "Zone" } };
        for (size_t r = 0; r < shape.readings_per_zone; ++r) {
            zone["reading" + std::to_string(r)] = { { "period", day + "T00:00Z/PT1H" },
                { "values", ampora::json::Value::array({ 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5 }) } };
        }
        board["zones"].push_back(std::move(zone));
    }
    board["borders"].push_back({ { "id", "DE-FR" }, { "flow", { { "period", day + "T00:00Z/P1D" } } } });
    capture.marketBoard = std::move(board);
    return capture;
}

// The capture's item id, "disk-item-energy-capture-<capture id>".
inline std::string capture_item_id(const EnergySnapshot& capture)
{
    auto key = library::energy::capture_key(capture);
    if (!key)
        throw std::runtime_error(key.error().message);
    return std::string(library::energy::capture_item_prefix) + *key;
}

// Stores the capture as a source item of `project`; answers the new snapshot.
inline library::store::Snapshot store_capture(
    library::store::Library& library, const std::string& project, const EnergySnapshot& capture)
{
    auto before = library.snapshot();
    if (!before)
        throw std::runtime_error(before.error().message);
    std::string id = capture_item_id(capture);
    library::store::Row row { { { "id", id }, { "project", project }, { "kind", "source" },
                                  { "title", "Europe snapshot" }, { "body", "" }, { "status", "Ready" } },
        "Captures/" + id.substr(library::energy::capture_item_prefix.size()),
        library::store::Original {
            "Europe.json", "application/json", write_snapshot(capture, ampora::json::Layout::Pretty) },
        std::nullopt };
    auto stored = library.store_scanned_rows({ row }, *before);
    if (!stored)
        throw std::runtime_error(stored.error().message);
    return std::move(*stored);
}

}

// A large made-up Europe capture for benchmarks: every country of the directory, a full market
// board, and supplemental readings up to a chosen size.
#pragma once

#include "energy/records/directory.h"
#include "energy/records/snapshot_json.h"

#include <string>

namespace ampora::bench {

namespace energy = quillon_lib::energy_snapshot;

// Builds the same capture each time for a given size, since its numbers come from a generator with
// a fixed seed. europe first fills one country, zone, border and gas entry per directory entry,
// using board_cell to wrap each board number, then writes the result once to learn its length.
// Supplemental readings are added after that until the estimated length reaches the target. The
// draws share one sequence, so adding or removing a draw changes the values after it.
inline json::Value board_cell(double value)
{
    json::Value cell = json::Value::object();
    cell["value"] = value;
    cell["state"] = "partial";
    return cell;
}

// A capture of every country in the directory, with a full board, padded with supplemental
// readings to about `size` bytes in its stored form.
inline energy::EnergySnapshot europe(size_t size)
{
    uint32_t state = 11;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on each
        // platform. The shift drops the low bits, which repeat soonest in such a generator, and
        // leaves values from 0 to about 16,827.7. The first draw is 4,032,085 / 997, about 4044.2.
        state = state * 1664525 + 1013904223;
        return double(state >> 8) / 997.0;
    };
    energy::EnergySnapshot snapshot;
    snapshot.capturedAt = "2026-12-17T10:05:35.123456789Z";
    snapshot.requestedDay = "2026-12-16";
    json::Value board = json::Value::object();
    board["warnings"] = json::Value::array({ "Board warning one." });
    board["mode"] = "stored-zones";
    board["day"] = "2026-12-16";
    json::Value zones = json::Value::array();
    json::Value borders = json::Value::array();
    json::Value countries = json::Value::array();
    const energy::CountryTable table = energy::catalogue().value();
    for (const auto& [code, entry] : table) {
        // The table entry is const, so a copy is filled in and later moved into the snapshot; code
        // still refers to the table and stays usable after that move.
        energy::Country country = entry;
        country.loadCoverage = 1.0;
        for (const char* key : { "storageFill", "storageVolume", "demand", "gasGeneration", "price" })
            country.record("storage", key, "A figure label", next(), "GWh");
        country.notes.push_back("Gas storage figures for 2026-12-16 are estimated.");
        // The week is optional and has to be given a value before days can be pushed into it.
        country.generationWeek.emplace();
        // Appending 0 to 6 gives 2026-12-10 to 2026-12-16, so the week ends on the requested day.
        for (int day = 0; day < 7; ++day)
            country.generationWeek->push_back(
                { "2026-12-1" + std::to_string(day), next(), 1, 1, energy::generation::Coverage::Complete,
                    "https://data-proxy.invalid/api/entsoe/board?date=2026-12-16" });
        snapshot.countries.push_back(std::move(country));
        json::Value zone = json::Value::object();
        zone["renewableShare"] = board_cell(next());
        zone["price"] = board_cell(next());
        zone["generation"] = board_cell(next());
        zone["fuelMix"] = board_cell(next());
        zone["demand"] = board_cell(next());
        zone["code"] = code;
        zones.push_back(zone);
        json::Value border = json::Value::object();
        border["spread"] = board_cell(next());
        border["flow"] = board_cell(next());
        border["id"] = code + "-XX";
        borders.push_back(border);
        json::Value gas = json::Value::object();
        gas["lngSendOut"] = board_cell(next());
        gas["gasWithdrawal"] = board_cell(next());
        gas["gasStock"] = board_cell(next());
        gas["gasFill"] = board_cell(next());
        gas["code"] = code;
        countries.push_back(gas);
        snapshot.sources.push_back({ "storage", "GIE AGSI+", "2026-12-16",
            "https://data-proxy.invalid/api/agsi/snapshot?date=2026-12-16", false, "GIE AGSI+ · terms" });
        // The quotation marks in the detail text make the writer produce JSON escapes.
        snapshot.feedResults.push_back({ "https://data-proxy.invalid/api/agsi/snapshot?date=2026-12-16", "2026-12-16",
            energy::FeedOutcome::Reported, "storage", energy::FeedStatus::Available, "Read \"all\" rows." });
    }
    board["zones"] = std::move(zones);
    board["borders"] = std::move(borders);
    board["countries"] = std::move(countries);
    snapshot.marketBoard = std::move(board);
    // Measured after the board is in place, so the count covers everything but the readings. If it
    // already reaches size, no reading is added and the capture may be larger than asked for.
    size_t written = energy::write_snapshot(snapshot, json::Layout::Pretty).size();
    for (int i = 0; written < size; ++i) {
        energy::supplemental::Reading reading { "energinet", "DK1", "demand", "Gross consumption", next(), "MWh",
            "2026-12-16", "UTC day · hourly intervals", 24, 24, { "Final", "Preliminary" }, {},
            "https://example.org/dataset?start=2026-12-16T01%3A00", "https://example.org/terms",
            "2026-12-17T10:05:35.123Z", "Initial readings are estimates." };
        reading.hourlyValues.emplace();
        for (auto& hour : *reading.hourlyValues)
            hour = next();
        json::TextWriter out(json::Layout::Pretty);
        energy::supplemental::write(out, reading);
        // Adds the reading's own length plus a fixed 202 bytes, which avoids writing the whole
        // snapshot again for each reading. The total is therefore an estimate, and the last
        // reading can carry it past size. Since each pass adds at least 202, the loop ends.
        written += out.text().size() + 8 * 24 + 10;
        snapshot.supplementalReadings.push_back(std::move(reading));
    }
    return snapshot;
}

}

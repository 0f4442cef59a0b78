// Small captures for the catalogue's tests, and a library with an energy project to store them in.
#pragma once

#include "energy/catalogue/energy_project.h"
#include "energy/records/snapshot.h"
#include "tests/support/library_folder.h"

#include <string>

namespace quillon_lib::library::energy::testing {

// A capture of two countries; a dated one when `day` is given. Its board, when `board_day` is
// given, has one observed zone price.
inline energy_snapshot::EnergySnapshot capture(std::string captured_at, std::optional<std::string> day = std::nullopt,
    std::optional<std::string> board_day = std::nullopt)
{
    namespace snap = energy_snapshot;
    snap::EnergySnapshot out;
    out.capturedAt = std::move(captured_at);
    out.requestedDay = std::move(day);
    if (board_day) {
        out.marketBoard = ampora::json::Value::parse(R"({"day":")" + *board_day
            + R"(","zones":[{"code":"DE-LU","price":{"state":"observed","value":80.5}}],"borders":[]})");
    }
    snap::Country de { "DE", "Germany", "Central-West", 1.0, std::nullopt, {}, { "A note." } };
    de.metrics.push_back({ "storageFill", "Gas storage fill", 81.5, "%", "storage" });
    snap::Country fr { "FR", "France", "Central-West", std::nullopt, std::nullopt, {}, {} };
    out.countries = { de, fr };
    out.sources.push_back({ "storage", "Gas storage", "2026-03-01", "https://example.test/storage", false, "Example" });
    if (out.requestedDay)
        out.feedResults.push_back(
            { std::nullopt, std::nullopt, std::nullopt, "storage", snap::FeedStatus::Available, "Storage readings." });
    energy_snapshot::supplemental::Reading reading;
    reading.source = "elia";
    reading.place = "BE";
    reading.metric = "demand";
    reading.label = "Demand";
    reading.value = 10;
    reading.unit = "MWh";
    reading.day = "2026-03-01";
    reading.expected = 24;
    out.supplementalReadings.push_back(reading);
    reading.place = "DE";
    reading.source = "netzSolar";
    out.supplementalReadings.push_back(reading);
    return out;
}

// A library whose energy project exists.
class EnergyLibrary {
public:
    EnergyLibrary()
    {
        auto found = project_library(m_folder.library());
        if (!found)
            throw std::runtime_error(found.error().message);
        m_project = found->project;
    }

    store::Library& library() { return m_folder.library(); }
    const std::string& project() const { return m_project; }
    store::Snapshot snapshot() { return m_folder.snapshot(); }
    std::filesystem::path folder() const { return m_folder.root() / "European energy"; }
    library::testing::LibraryFolder& library_folder() { return m_folder; }

private:
    library::testing::LibraryFolder m_folder;
    std::string m_project;
};

}

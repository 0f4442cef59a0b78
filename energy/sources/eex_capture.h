// The delayed futures trades: the companion's eex mode, its answer, and filing it into a snapshot.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/sources/companion.h"
#include "platform/json/record_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::eex {

struct Capture {
    std::optional<std::string> day;
    std::vector<Trade> trades;
    bool partial = false;
    bool error = false;
    std::string detail;

    // What is filed when the companion gives no valid answer.
    static Capture failure();

    // Replaces the snapshot's trades, appends the "eex" feed result and, for a day with trades,
    // the source that credits them.
    void apply(EnergySnapshot& snapshot) &&;

    friend bool operator==(const Capture&, const Capture&) = default;
};

[[nodiscard]] ampora::json::record::Read<Capture> read_capture(const ampora::json::Value& value);

// The delayed-data page: AMPORA_EEX_SITE as the program started (default https://www.eex.com)
// followed by the page's path.
[[nodiscard]] std::string delayed_data_page();

inline constexpr size_t capture_output_limit = 16 * 1024 * 1024;

// Runs the companion for `day` (the latest trading day without one). Never fails: any fault is
// the failure capture.
[[nodiscard]] Capture capture(std::optional<std::string_view> day);
[[nodiscard]] Capture capture(std::optional<std::string_view> day, CompanionLimits limits);

}

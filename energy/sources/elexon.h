// Elexon's half-hourly generation by fuel type (FUELHH) as Great Britain's settlement-day readings.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view elexon_key = "elexon";
inline constexpr std::string_view elexon_name = "Elexon · FUELHH";

// The twelve readings of the settlement day: the two totals, then one per fuel.
[[nodiscard]] ampora::Result<std::vector<Reading>> gb_readings(
    const Request& request, const ampora::json::Value& answer, std::string_view retrieved_at);

// The worker of the supplemental load.
[[nodiscard]] std::vector<SourceResponse> elexon_worker(std::string_view day);

}

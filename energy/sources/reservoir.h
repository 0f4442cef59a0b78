// NVE's national hydro reservoir fill of the ISO week ending on or before a day: built-in weeks up
// to the edition's last, the service's latest published week after it.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view nve_key = "nveReservoir";
inline constexpr std::string_view nve_name = "NVE · Norwegian hydro reservoirs";

namespace nve {

// The full weekly series up to the built-in edition's last week, the latest-week address after it.
[[nodiscard]] ampora::Result<std::string> url(std::chrono::year_month_day day);

[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

// The live path's reading of the latest-week answer, for the week ending `week_end`.
[[nodiscard]] ampora::Result<std::vector<Reading>> live_readings(std::chrono::year_month_day day,
    const ampora::json::Value& answer, std::string_view url, const ampora::Clock& clock);

[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day);

}

}

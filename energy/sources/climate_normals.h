// The built-in 1991–2020 calendar-month climate normals of 55 onshore zones (ERA5 through the
// Pan-European Climate Database), offered for days after that month's end in 2020.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/time/clock.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view pecd_key = "copernicusPecd";
inline constexpr std::string_view pecd_name = "Copernicus PECD · Monthly climate normal";

namespace pecd {

// None before the month's end in 2020, else three readings per zone of the day's month.
[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day);

}

}

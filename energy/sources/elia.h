// Elia's open-data dataset ODS201: Belgium's fossil-gas generation of one UTC day, quarter-hour
// mean power integrated to MWh.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/time/clock.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view elia_key = "elia";
inline constexpr std::string_view elia_name = "Elia · ODS201";

namespace elia {

// The day's records request, or "Invalid end date.".
[[nodiscard]] ampora::Result<std::string> url(std::chrono::year_month_day day);

// None, or the one reading of the day.
[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day);

}

}

// The built-in quarterly fuel purchase prices of major UK power producers (DESNZ table 3.2.1): the
// latest quarter the edition covers through a day.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/time/clock.h"

#include <chrono>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view desnz_key = "desnzFuel";
inline constexpr std::string_view desnz_name = "DESNZ · UK fuel purchase prices";

namespace desnz {

// The edition the built-in table is: the quarters a public extract of the workbook holds.
inline constexpr std::string_view edition
    = "QEP 3.2.1 · public extract of the workbook downloaded 10 October 2026, 2014 Q1 to 2025 Q4";

// None before the first quarter, else the gas and oil readings of the quarter.
[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day);

}

}

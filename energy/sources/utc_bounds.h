// A calendar day's window in a named time zone, as UTC instants.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "platform/error.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace quillon_lib::energy_snapshot::supplemental {

// A worker's "YYYY-MM-DD" day as a calendar date.
[[nodiscard]] ampora::Result<std::chrono::year_month_day> calendar_day(std::string_view text);

// Local midnight at the start of `date` and of the next day in `zone` (an IANA name), in UTC. A
// midnight that a clock change skips or repeats takes the offset in force before the change.
[[nodiscard]] ampora::Result<std::pair<UtcTime, UtcTime>> utc_bounds(
    std::chrono::year_month_day date, std::string_view zone);

}

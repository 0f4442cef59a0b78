// Folding a newly extracted day into the stored one, and the questions asked of a day.
#pragma once

#include "energy/hourly/hourly_day.h"

#include <optional>
#include <span>
#include <string>

namespace quillon_lib::energy_hourly {

// Per zone and border, per hour: the new day's numbers win, its gaps keep the stored numbers.
// A stored day of another date is dropped.
[[nodiscard]] HourlyDay merge(std::optional<HourlyDay> stored, const HourlyDay& fresh);

// True when any series of any zone or border holds a number.
[[nodiscard]] bool has_readings(const HourlyDay& day);

// The day cut down to the listed zones and the borders touching one of them; an empty list keeps all.
[[nodiscard]] HourlyDay filtered(HourlyDay day, std::span<const std::string> codes);

}

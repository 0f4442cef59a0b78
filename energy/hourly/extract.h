// Turning a market board (format version 1) into an hourly day.
#pragma once

#include "energy/hourly/hourly_day.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <optional>
#include <string_view>

namespace quillon_lib::energy_hourly {

// A list of exactly 24 finite numbers or nulls; anything else is no series.
[[nodiscard]] std::optional<Series> series(const ampora::json::Value& value);

// The board's day; zones and borders that break a rule are skipped. `updatedAt` is the clock's now.
[[nodiscard]] ampora::Result<HourlyDay> extract(
    const ampora::json::Value& board, Route route, const ampora::Clock& clock);

// Whether a real board for `day` carries a load or generation-group number in any zone.
[[nodiscard]] bool has_reported_hour(const ampora::json::Value& board, std::string_view day);

}

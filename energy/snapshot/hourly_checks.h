// The hourly store's two questions about a day: does a board hold a reported hour of it, and may it
// still gain hours.
#pragma once

#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <optional>
#include <string_view>

namespace quillon_lib::energy_hourly {

// A non-sample board of `day` with at least one zone holding a number in its load or in one of the
// eight generation arrays.
[[nodiscard]] bool has_reported_hour(const ampora::json::Value& board, std::string_view day);

// The day is today or later (UTC), or after the publisher's latest complete day; byte-wise text
// comparisons, as the publisher writes its days.
[[nodiscard]] bool incomplete_day(
    std::string_view day, std::optional<std::string_view> latest_complete_day, const ampora::Clock& clock);

}

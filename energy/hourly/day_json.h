// The day file's JSON form: compact, keys in the written order, maps in byte order.
#pragma once

#include "energy/hourly/hourly_day.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_hourly {

[[nodiscard]] ampora::json::Value day_json(const HourlyDay& day);
[[nodiscard]] std::string write_day(const HourlyDay& day);

// Any key order and whitespace; unknown keys ignored. Fails on a missing key, a wrong type or a list
// that is not 24 long; the text is for logs only, the store reports its own sentence.
[[nodiscard]] ampora::Result<HourlyDay> read_day(std::string_view text);

}

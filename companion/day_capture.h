// The day mode: one requested day read straight from ENTSO-E into the capture the program reads.
#pragma once

#include "companion/arguments.h"
#include "companion/entsoe_client.h"
#include "platform/json/json.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace ampora::companion {

using DayProgress = std::function<void(uint32_t completed, uint32_t total)>;

// The capture object for standard output, never failing: ENTSO-E's failures become `warning`, one sentence
// per reading and cause naming the zones or flow directions ("every zone" when all of them). "all" fills
// electricity, prices, marketBoard and boards; "electricity" and "prices" their feed and marketBoard;
// "generationWeek" the boards of the seven days ending with the day.
// - marketBoard: the day's board (as in boards) with a `borders` entry per registry border, `forwardMw`
//   towards `to` and `reverseMw` towards `from` from the physical flows of the UTC day.
// - electricity: a row per country with registered zones, over the UTC day. `coverage` is the share of the
//   country's zones whose load has all 24 hours; `partial` is set unless every zone's load and every reported
//   production type is complete. Load, gas-fired (B04) and renewable generation need that completeness; a
//   country without a B04 series has no gas figure rather than zero. DE and LU share DE-LU: no national row
//   values.
// - prices: an entry per zone and country it serves; price and `avgLoadMw` are means over the Brussels
//   market day (23 to 25 hours), each only when every hour of it is there; EUR series only, the lowest
//   sequence where several.
[[nodiscard]] json::Value capture_day(std::chrono::sys_days day, Scope scope,
    const std::function<Result<std::string>(const QueryParameters&)>& get, const DayProgress& progress);

}

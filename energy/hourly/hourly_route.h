// The hourly store's entry point as the sources call it: the store itself is handed in by the capture.
#pragma once

#include "energy/hourly/route.h"
#include "platform/json/json.h"

#include <functional>
#include <optional>
#include <string>

namespace quillon_lib::energy_hourly {

// Merges a board's hours into the store; a warning when the merge failed.
using Record = std::function<std::optional<std::string>(const ampora::json::Value& board, Route route)>;

}

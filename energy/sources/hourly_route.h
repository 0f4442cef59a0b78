// Where a zone's hourly readings came from, and the hourly store's entry point as the sources call
// it: the store itself is handed in by the capture.
#pragma once

#include "platform/json/json.h"

#include <functional>
#include <optional>
#include <string>

namespace quillon_lib::energy_hourly {

// Published: the data proxy's board; Direct: the direct ENTSO-E capture's board.
enum class Route { Published, Direct };

// Merges a board's hours into the store; a warning when the merge failed.
using Record = std::function<std::optional<std::string>(const ampora::json::Value& board, Route route)>;

}

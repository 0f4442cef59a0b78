// Storing every board a capture reads: the store's side of the sources' `Record` seam.
#pragma once

#include "energy/hourly/hourly_route.h"
#include "platform/time/clock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillon_lib::energy_hourly {

// Merges the board's readings into the store under `folder` (none when there is no home folder).
// A board that cannot be read or holds no number is skipped quietly; a failed write is the warning.
[[nodiscard]] std::optional<std::string> record(const std::optional<std::filesystem::path>& folder,
    const ampora::json::Value* board, Route route, const ampora::Clock& clock);

// `record` bound to a store, as the captures and the board assembly take it. The clock must outlive it.
[[nodiscard]] Record recorder(std::optional<std::filesystem::path> folder, const ampora::Clock& clock);

}

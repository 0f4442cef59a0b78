// The latest UTC day for which the data proxy holds a complete electricity table.
#pragma once

#include "platform/error.h"
#include "platform/time/clock.h"

#include <string>

namespace quillon_lib::energy_snapshot {

// The day exactly as the service sent it, once it passes the requested-day checks. Blocks for one
// proxy request.
[[nodiscard]] ampora::Result<std::string> published_electricity_day(
    const ampora::Clock& clock = ampora::Clock::system());

}

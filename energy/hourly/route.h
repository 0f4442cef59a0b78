// Where a zone's hourly readings came from; one byte in memory.
#pragma once

#include <cstdint>

namespace quillon_lib::energy_hourly {

// Published: the data proxy's board; Direct: the direct ENTSO-E capture's board.
enum class Route : uint8_t { Published, Direct };

}

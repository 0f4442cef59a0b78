// The EIC area codes of the registered bidding zones, from the board registry.
#pragma once

#include "energy/sources/board_registry.h"

namespace ampora::companion {

using quillon_lib::energy_snapshot::generation::eic_of;
using quillon_lib::energy_snapshot::generation::zone_codes;
using quillon_lib::energy_snapshot::generation::zone_countries;
using quillon_lib::energy_snapshot::generation::ZoneCode;

}

// The zones, countries and borders a market board has a cell for, in the board's order: the registry the
// program reads too.
#pragma once

#include "energy/sources/board_registry.h"

namespace ampora::companion {

using quillon_lib::energy_snapshot::generation::board_borders;
using quillon_lib::energy_snapshot::generation::board_countries;
using quillon_lib::energy_snapshot::generation::board_zones;
using quillon_lib::energy_snapshot::generation::BoardBorder;
using quillon_lib::energy_snapshot::generation::BoardCountry;

}

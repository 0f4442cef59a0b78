// A saved capture's identity: its id from the capture time (and requested day), and the check that
// stored bytes are the capture their item names.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/error.h"

#include <string>
#include <string_view>

namespace quillon_lib::library::energy {

inline constexpr std::string_view capture_item_prefix = "disk-item-energy-capture-";

// "2026-03-14T17-00-00.000000000Z" from `capturedAt` in UTC; a dated capture is
// "day-<requestedDay>-<that time>". The day's form alone is checked, never against today, so that a
// stored capture stays readable whatever the clock says.
[[nodiscard]] ampora::Result<std::string> capture_key(const energy_snapshot::EnergySnapshot& snapshot);

// The capture in `bytes`, when its identity is the one `item_id` names.
[[nodiscard]] ampora::Result<energy_snapshot::EnergySnapshot> checked_capture(
    std::string_view item_id, std::string_view bytes);

}

// The capture built into the program, so the Snapshots screen has something to show offline
// before the first capture.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/error.h"

#include <string>
#include <string_view>

namespace quillon_lib::library::energy {

// The built-in capture's JSON text, read-only data of the program.
[[nodiscard]] std::string_view bundled_text();

// The built-in capture parsed anew, or "Could not read the bundled energy snapshot: <reason>".
[[nodiscard]] ampora::Result<energy_snapshot::EnergySnapshot> bundled_snapshot();

namespace bundled_id {

// The built-in capture's item id, computed on first use. The program stops when its own data
// does not give one.
[[nodiscard]] const std::string& ID();

}

}

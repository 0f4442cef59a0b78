// The capture of one requested UTC day: every feed the scope asks for, read on workers of its own
// while the companion reads ENTSO-E directly, then the market board and its coverage.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/snapshot/entsoe_process.h"
#include "energy/snapshot/neighbours.h"
#include "energy/sources/enabled_sources.h"
#include "platform/error.h"

#include <optional>
#include <string_view>

namespace quillon_lib::energy_snapshot::dated {

// The day's snapshot, or the one sentence why there is none. No scope reads every feed;
// "marketBoard" reads only the published board; "storage", "lng", "prices", "electricity",
// "generationWeek" and "eex" their feed with the supplemental sources; any other text only the
// supplemental source of that key. `progress` hears the direct ENTSO-E run, on this thread. Blocks
// until every worker has ended; a worker that ended abnormally fails the capture by its label.
[[nodiscard]] ampora::Result<EnergySnapshot> capture_scoped(std::string_view day,
    const device_settings::EnabledSources& settings, std::optional<std::string_view> scope,
    const entsoe_process::ProgressCallback& progress, Neighbours& neighbours = program_neighbours());

}

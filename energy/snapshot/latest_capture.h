// The latest capture: the most recent data every source offers, with no requested day.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/snapshot/neighbours.h"
#include "energy/sources/enabled_sources.h"
#include "platform/error.h"

#include <string_view>

namespace quillon_lib::energy_snapshot {

inline constexpr std::string_view nothing_returned_text
    = "No provider returned market data. Your saved snapshot is still open.";

// The snapshot with the latest futures trades beside it, or the one sentence why there is none:
// the directory's fault, a worker that ended abnormally (by its label), or no provider returning
// anything (led by the causes the providers gave). Blocks until every worker has ended.
[[nodiscard]] ampora::Result<EnergySnapshot> run_latest_capture(
    const device_settings::EnabledSources& settings, Neighbours& neighbours = program_neighbours());

// The same without futures trades and without the test that something was returned.
[[nodiscard]] ampora::Result<EnergySnapshot> capture_latest(
    const device_settings::EnabledSources& settings, Neighbours& neighbours = program_neighbours());

}

// Commands of the energy snapshots, sources and catalogue.
#include "app/command.h"

#include "energy/snapshot/published_day.h"

namespace quillon_lib::commands {

namespace {

// The published day as a JSON string; a body that fails in an unexpected way has not checked it.
Reply latest_complete_electricity_day(Invocation&)
{
    try {
        return to_reply(energy_snapshot::published_electricity_day());
    } catch (...) {
        return std::unexpected(ampora::Error { "Could not check the published electricity day." });
    }
}

}

std::vector<Command> energy_commands()
{
    return {
        blocking("latest_complete_electricity_day", latest_complete_electricity_day),
        not_built("zenthal_latest_prices", Runs::BlockingPool),
        not_built("request_netz_projection", Runs::BlockingPool),
        not_built("delete_energy_snapshots", Runs::BlockingPool),
        not_built("energy_hourly_day", Runs::BlockingPool),
        not_built("energy_workspace", Runs::BlockingPool),
        not_built("list_energy_snapshots", Runs::BlockingPool),
        not_built("open_energy_snapshot", Runs::BlockingPool),
        not_built("provider_reading_history", Runs::BlockingPool),
        not_built("read_cited_energy_snapshot", Runs::BlockingPool),
        not_built("refresh_energy_source", Runs::BlockingPool),
        not_built("refresh_energy_workspace", Runs::BlockingPool),
        not_built("request_energy_day", Runs::Task),
        not_built("request_generation_context", Runs::BlockingPool),
        not_built("saved_reading_history", Runs::BlockingPool),
        not_built("set_energy_snapshot_archived", Runs::BlockingPool),
        not_built("set_energy_snapshots_archived", Runs::BlockingPool),
    };
}

}

// Commands of the energy snapshots, sources and catalogue.
#include "app/command.h"

namespace quillon_lib::commands {

std::vector<Command> energy_commands()
{
    return {
        not_built("latest_complete_electricity_day", Runs::BlockingPool),
        not_built("zenthal_latest_prices", Runs::BlockingPool),
        not_built("request_netz_projection", Runs::BlockingPool),
        not_built("delete_energy_snapshots", Runs::BlockingPool),
        not_built("energy_hourly_day", Runs::BlockingPool),
        not_built("energy_workspace", Runs::BlockingPool),
        not_built("infrastructure_revisions", Runs::BlockingPool),
        not_built("list_energy_snapshots", Runs::BlockingPool),
        not_built("open_energy_snapshot", Runs::BlockingPool),
        not_built("provider_reading_history", Runs::BlockingPool),
        not_built("read_cited_energy_snapshot", Runs::BlockingPool),
        not_built("refresh_energy_source", Runs::BlockingPool),
        not_built("refresh_energy_workspace", Runs::BlockingPool),
        not_built("request_energy_day", Runs::Task),
        not_built("request_generation_context", Runs::BlockingPool),
        not_built("review_infrastructure_change", Runs::BlockingPool),
        not_built("saved_reading_history", Runs::BlockingPool),
        not_built("set_energy_snapshot_archived", Runs::BlockingPool),
        not_built("set_energy_snapshots_archived", Runs::BlockingPool),
    };
}

}

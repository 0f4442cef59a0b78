// Setup step and exit handler.
#include "app/lifecycle.h"

#include "agent/adapters/codex/codex_setup.h"
#include "agent/host/agent_host.h"
#include "app/credentials/credential_store.h"
#include "app/device_settings/device_settings.h"
#include "app/tool_operations.h"
#include "app/updates.h"
#include "energy/hourly/store.h"
#include "energy/snapshot/neighbours.h"
#include "library/access.h"
#include "platform/runtime/runtime.h"

#include <boost/asio/use_future.hpp>

namespace quillon_lib {

ampora::Result<void> setup(ampora::shell::Application& app)
{
    credentials::configure_service(app);
    auto folders = TRY(ampora::paths::resolve_folders(app.config().identifier));
    app.set_folders(folders);
    // What writes killed before their rename left goes before anything writes there again.
    device_settings::sweep_abandoned_saves(folders.app_data);
    energy_hourly::sweep_temporaries(energy_hourly::store_dir(folders.app_data));
    library::sweep_at_start(app);
    // Every board a capture reads keeps its hours in the data folder's hourly store.
    energy_snapshot::set_hourly_store(energy_hourly::store_dir(folders.app_data));
    updates::start(app);
    auto agents = std::make_shared<pellam_agent::HostSettings>();
    agents->programs[pellam_agent::Harness::Codex] = std::make_shared<pellam_agent::codex::CodexSetup>(agents->rules);
    app.state().manage(pellam_agent::AgentHost::create(folders.app_data, {}, agents));
    register_tool_operations(app);
    return {};
}

ampora::Result<void> exit_handler(ampora::shell::Application& app, std::chrono::milliseconds grace)
{
    auto host = app.find_state<pellam_agent::AgentHost>();
    if (!host)
        return ampora::fail("state not managed for the agent host. You must call `.manage()` before using it");
    auto done = boost::asio::co_spawn(ampora::runtime::context(), host->shutdown(grace), boost::asio::use_future);
    done.get();
    return {};
}

}

/*
 * Fills a CommandOperations object with the day-capture command and the enabled-sources lookup,
 * then hands it to the application's managed state, where the tools can find it.
 */
#include "app/tool_operations.h"

#include "agent/project/tools/operations.h"
#include "app/commands/energy_day.h"
#include "app/device_settings/device_settings.h"

namespace quillon_lib {

void register_tool_operations(ampora::shell::Application& app)
{
    auto operations = std::make_shared<snapshot_tools::CommandOperations>();
    operations->request_day = commands::request_day_capture;
    operations->enabled_sources = device_settings::enabled_sources;
    app.state().manage(std::move(operations));
}

}

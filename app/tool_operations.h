// Hands the agent's energy tools the command operations they share with the energy commands.
#pragma once

#include "platform/shell/application.h"

namespace quillon_lib {

// Registers the requested-day capture and the device settings' source switches as managed state.
void register_tool_operations(ampora::shell::Application& app);

}

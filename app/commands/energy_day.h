// The requested-day capture the `request_energy_day` command and the agent's request tool both run.
#pragma once

#include "energy/catalogue/workspace.h"
#include "platform/shell/application.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace quillon_lib::commands {

// Checks and locks the day, captures it from every enabled source with its progress events, saves
// the capture, tells every page the list changed, and answers the saved capture's workspace. A
// capture without readings stays saved and answers "No readings for <day>. …".
[[nodiscard]] boost::asio::awaitable<ampora::Result<library::energy::Workspace>> request_day_capture(
    ampora::shell::Application& app, std::string day);

}

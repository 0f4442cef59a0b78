// What the energy tools run that lives with the program's commands, above this layer: the
// requested-day capture and the device settings' source switches. The program registers one set
// as managed state at start; the tools look it up per call.
#pragma once

#include "energy/catalogue/workspace.h"
#include "energy/sources/enabled_sources.h"
#include "platform/error.h"
#include "platform/shell/application.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string>

namespace quillon_lib::snapshot_tools {

struct CommandOperations {
    // The `request_energy_day` flow: lock, capture, save, "energy-snapshots-changed", workspace.
    std::function<boost::asio::awaitable<ampora::Result<library::energy::Workspace>>(
        ampora::shell::Application&, std::string day)>
        request_day;
    // The settings folder resolved and its source switches read on the blocking pool.
    std::function<boost::asio::awaitable<ampora::Result<device_settings::EnabledSources>>(
        const ampora::shell::Application&)>
        enabled_sources;
};

}

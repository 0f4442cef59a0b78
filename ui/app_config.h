// The program's built-in configuration: identity, its one configured window, the update settings and
// what the main window may ask of the shell itself. Built once at start, never changed.
#pragma once

#include "platform/config/app_config.h"

namespace ampora::config {

// Builds the configuration from the values compiled into the program; fails only when a built-in
// value does not parse.
[[nodiscard]] Result<AppConfig> build_app_config();

}

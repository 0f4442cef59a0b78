// Assembles the shell, runs its event loop on the main thread and ends the process with it.
#pragma once

#include "platform/shell/application.h"

#include <functional>

namespace quillon_lib {

// Called once on the UI thread after the shell serves pages; test programs use it to drive the shell.
using StartedHook = std::function<void(ampora::shell::Application&)>;

[[noreturn]] void run(StartedHook started = {});

}

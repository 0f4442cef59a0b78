// Assembles the shell, runs its event loop on the main thread and ends the process with it.
#pragma once

#include "platform/shell/application.h"

#include <functional>

namespace quillon_lib {

// Called once on the UI thread after the shell serves pages; test programs use it to drive the shell.
using StartedHook = std::function<void(ampora::shell::Application&)>;

enum class Automation {
    Refused,
    // WebKitWebDriver may drive the main web view (started with --automation).
    Allowed,
};

[[noreturn]] void run(StartedHook started = {}, Automation automation = Automation::Refused);

}

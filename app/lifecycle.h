// The shell's two hooks into the program's life: the setup step when the event loop is ready,
// and the exit handler when it is about to end.
#pragma once

#include "platform/error.h"
#include "platform/shell/application.h"

#include <chrono>

namespace quillon_lib {

// Runs once on the UI thread before any command is dispatched.
[[nodiscard]] ampora::Result<void> setup(ampora::shell::Application& app);

// Blocks the calling (UI) thread until the agent host has shut down its runs. Fails only when no
// agent host was registered.
[[nodiscard]] ampora::Result<void> exit_handler(
    ampora::shell::Application& app, std::chrono::milliseconds grace = std::chrono::seconds(3));

}

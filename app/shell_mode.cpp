// Shell mode from the environment.
#include "app/shell_mode.h"

#include <cstdlib>
#include <string_view>

namespace quillon_lib {

// AMPORA_HEADLESS is read first, so it wins even when a display exists.
ShellMode choose_shell_mode()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // Just the exact text "1" forces headless; "0" or "true" falls through to the display test.
    if (const char* headless = std::getenv("AMPORA_HEADLESS"); headless && std::string_view(headless) == "1")
        return ShellMode::Headless;
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return ShellMode::Headless;
    return ShellMode::Windowed;
}

}

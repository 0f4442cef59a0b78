// Whether the program opens native windows or serves its page on loopback.
#pragma once

namespace quillon_lib {

enum class ShellMode {
    Windowed,
    Headless,
};

// Headless when AMPORA_HEADLESS=1 or when there is no display to open windows on.
ShellMode choose_shell_mode();

}

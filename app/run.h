// Assembles the shell, runs its event loop on the main thread and ends the process with it.
#pragma once

namespace quillon_lib {

[[noreturn]] void run();

}

// A keeper between us and a program, so that nothing the program starts outlives it: the keeper
// is a child subreaper, so every process the program leaves behind becomes the keeper's child, and
// when the program ends the keeper ends all of them before it ends itself with the program's status.
#pragma once

#include "platform/error.h"

#include <sys/types.h>
#include <vector>

namespace ampora::process {

// What the program's side of the fork needs, all prepared before it: the keeper may not allocate.
struct KeptStart {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    // Empty for our own working folder.
    const char* working_folder = nullptr;
    // Put on 0, 1 and 2.
    int input = -1, output = -1, error = -1;
    // (descriptor, number) pairs the program finds open; numbers in ascending order.
    std::vector<std::pair<int, int>> handed;
};

struct KeptChild {
    // The keeper: wait for it, its status is the program's.
    pid_t keeper = -1;
    // The program, leader of its own process group: signal it.
    pid_t program = -1;
};

// Starts the keeper and, through it, the program in a process group of its own. Fails with the
// system's error when either cannot be started.
[[nodiscard]] Result<KeptChild> start_kept(const KeptStart& start);

}

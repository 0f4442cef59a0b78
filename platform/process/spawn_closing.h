// Keeps descriptors the child was not handed out of it: ours or ones inherited from whoever
// started us may lack close-on-exec, and a child holding a pipe's write end keeps its reader waiting.
#pragma once

#include <algorithm>
#include <span>
#include <spawn.h>

namespace ampora::process {

// Adds spawn actions closing every descriptor above the standard streams that is not in `handed`
// (the numbers the child receives them under).
inline void close_unhanded(posix_spawn_file_actions_t& actions, std::span<const int> handed)
{
    int highest_handed = 2;
    for (int number : handed)
        highest_handed = std::max(highest_handed, number);
    for (int number = 3; number < highest_handed; ++number) {
        if (std::ranges::find(handed, number) == handed.end())
            posix_spawn_file_actions_addclose(&actions, number);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, highest_handed + 1);
}

}

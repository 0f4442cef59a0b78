// The chat's access mode, which a turn starts with and the access rules apply to every request.
#pragma once

#include <cstdint>

namespace pellam_agent::run {

// 0 ask, 1 auto, 2 bash (Claude Code's Bash in its sandbox), 3 full.
enum class AccessMode : uint8_t { Ask = 0, Auto = 1, Bash = 2, Full = 3 };

}

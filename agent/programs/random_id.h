// Identifiers of the agent host: random ids from the system's entropy and the UUID shape test.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace pellam_agent {

// 32 lower-case hexadecimal digits from 16 bytes of the system's entropy. Without entropy it
// fails: a guessable id would be a guessable token.
[[nodiscard]] ampora::Result<std::string> random_id();

// 36 bytes, hyphens at 8, 13, 18 and 23, hexadecimal digits of either case elsewhere.
[[nodiscard]] bool is_uuid(std::string_view text);

// 1 to 80 ASCII letters, digits or "-".
[[nodiscard]] bool is_run_id(std::string_view text);

}

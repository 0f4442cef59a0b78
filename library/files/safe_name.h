// The rule every file or folder name passes before it touches the disk.
#pragma once

#include "platform/error.h"

#include <string_view>

namespace quillon_lib::library::files {

inline constexpr const char* invalid_name_text = "Invalid file or folder name";

// Accepts one path component: not blank, not "." or "..", no "/", ":" or backslash, no control
// character (below U+0020 or U+007F to U+009F), valid UTF-8 of at most 255 bytes.
[[nodiscard]] ampora::Result<void> safe_name(std::string_view name);

// safe_name, and the name does not begin with ".".
[[nodiscard]] bool visible_name(std::string_view name);

}

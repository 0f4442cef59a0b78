// The rule every provider key text must pass, wherever it comes from.
#pragma once

#include <string_view>

namespace quillon_lib::credentials {

inline constexpr size_t max_key_bytes = 4096;

// 1 to 4096 bytes, every byte printable ASCII other than space (0x21 to 0x7E). Such text is
// always valid UTF-8; nothing is trimmed.
[[nodiscard]] constexpr bool accepted_key_text(std::string_view text)
{
    if (text.empty() || text.size() > max_key_bytes)
        return false;
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

}

// Version-4 UUIDs: made from the system's entropy, read in the 36-character and 32-digit forms.
#pragma once

#include "platform/error.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ampora {

class Uuid {
public:
    // A fresh random version-4 UUID.
    static Uuid v4();

    // Accepts "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" or 32 hexadecimal digits, either case.
    [[nodiscard]] static Result<Uuid> parse(std::string_view text);

    // Lower-case hyphenated form.
    [[nodiscard]] std::string to_string() const;

    const std::array<uint8_t, 16>& bytes() const { return m_bytes; }
    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

private:
    std::array<uint8_t, 16> m_bytes {};
};

// Fills a buffer from the kernel's entropy source; aborts if none is available, since no
// identifier or token may ever be made from a weak source.
void random_bytes(void* buffer, size_t size);

}

// UUID making and parsing.
#include "platform/uuid/uuid.h"

#include "platform/text/hex.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace ampora {

void random_bytes(void* buffer, size_t size)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        size_t chunk = size < 256 ? size : 256;
        if (getentropy(out, chunk) != 0) {
            std::perror("getentropy");
            std::abort();
        }
        out += chunk;
        size -= chunk;
    }
}

Uuid Uuid::v4()
{
    Uuid uuid;
    random_bytes(uuid.m_bytes.data(), uuid.m_bytes.size());
    uuid.m_bytes[6] = static_cast<uint8_t>((uuid.m_bytes[6] & 0x0F) | 0x40);
    uuid.m_bytes[8] = static_cast<uint8_t>((uuid.m_bytes[8] & 0x3F) | 0x80);
    return uuid;
}

Result<Uuid> Uuid::parse(std::string_view text)
{
    bool hyphenated = text.size() == 36;
    if (!hyphenated && text.size() != 32) {
        return fail("invalid length: expected 36 characters with hyphens or 32 hexadecimal digits, found "
            + std::to_string(text.size()));
    }
    Uuid uuid;
    size_t digit = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (c != '-')
                return fail("invalid group separator at position " + std::to_string(i + 1) + ": expected `-`");
            continue;
        }
        int value = text::hex_value(c);
        if (value < 0) {
            std::string shown = (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                ? std::string(1, c)
                : "\\x" + std::to_string(static_cast<unsigned char>(c));
            return fail("invalid character: expected a hexadecimal digit, found `" + shown + "` at position "
                + std::to_string(i + 1));
        }
        uuid.m_bytes[digit / 2] = static_cast<uint8_t>(uuid.m_bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
        ++digit;
    }
    return uuid;
}

std::string Uuid::to_string() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += digits[m_bytes[i] >> 4];
        out += digits[m_bytes[i] & 0x0F];
    }
    return out;
}

}

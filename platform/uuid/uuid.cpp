// UUID making and parsing.
#include "platform/uuid/uuid.h"

#include "platform/text/hex.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>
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

namespace {

// Ids come in bursts (a tool call, a batch of stored rows): one call to the kernel serves 256 of them,
// since on a tool call's path that call cost more than everything else the id takes. A forked child
// starts with an empty pool, so it never repeats its parent's ids.
struct RandomPool {
    std::array<uint8_t, 4096> bytes {};
    size_t used = bytes.size();
};

thread_local RandomPool pool;

// The same source as getentropy, without its limit of 256 bytes a call; a read of more than that may be cut
// short by a signal, and goes on from there.
void fill_pool(uint8_t* out, size_t size)
{
    while (size > 0) {
        ssize_t got = ::getrandom(out, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            std::perror("getrandom");
            std::abort();
        }
        out += got;
        size -= static_cast<size_t>(got);
    }
}

void take_random(uint8_t* out, size_t size)
{
    static std::once_flag forks;
    std::call_once(forks, [] { ::pthread_atfork(nullptr, nullptr, [] { pool.used = pool.bytes.size(); }); });
    if (pool.used + size > pool.bytes.size()) {
        fill_pool(pool.bytes.data(), pool.bytes.size());
        pool.used = 0;
    }
    std::memcpy(out, pool.bytes.data() + pool.used, size);
    pool.used += size;
}

}

Uuid Uuid::v4()
{
    Uuid uuid;
    take_random(uuid.m_bytes.data(), uuid.m_bytes.size());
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
    // Written in place: ids are made on every tool call and stored row, and appending a character at a
    // time costs more than the id.
    std::string out(36, '-');
    size_t at = 0;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++at;
        out[at++] = digits[m_bytes[i] >> 4];
        out[at++] = digits[m_bytes[i] & 0x0F];
    }
    return out;
}

}

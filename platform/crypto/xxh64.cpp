// XXH64 as its published specification gives it: four lanes over 32-byte stripes, then the tail.
#include "platform/crypto/xxh64.h"

#include <bit>
#include <cstring>

namespace ampora::crypto {

namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5ULL;

// Little-endian words, as the digest is defined; the program runs on little-endian machines only.
static_assert(std::endian::native == std::endian::little);

uint64_t word64(const char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

uint64_t word32(const char* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

uint64_t round(uint64_t lane, uint64_t input) { return std::rotl(lane + input * prime2, 31) * prime1; }

uint64_t merge(uint64_t hash, uint64_t lane) { return (hash ^ round(0, lane)) * prime1 + prime4; }

}

uint64_t xxh64(std::string_view bytes, uint64_t seed)
{
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    uint64_t hash;
    if (bytes.size() >= 32) {
        uint64_t lanes[4] = { seed + prime1 + prime2, seed + prime2, seed, seed - prime1 };
        for (; end - at >= 32; at += 32) {
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = round(lanes[lane], word64(at + 8 * lane));
        }
        hash = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) + std::rotl(lanes[3], 18);
        for (uint64_t lane : lanes)
            hash = merge(hash, lane);
    } else {
        hash = seed + prime5;
    }
    hash += bytes.size();
    for (; end - at >= 8; at += 8)
        hash = std::rotl(hash ^ round(0, word64(at)), 27) * prime1 + prime4;
    if (end - at >= 4) {
        hash = std::rotl(hash ^ (word32(at) * prime1), 23) * prime2 + prime3;
        at += 4;
    }
    for (; at < end; ++at)
        hash = std::rotl(hash ^ (static_cast<uint8_t>(*at) * prime5), 11) * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

}

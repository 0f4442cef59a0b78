// XXH64 as its published specification gives it: four lanes over 32-byte stripes, then the tail.
#include "platform/crypto/xxh64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ampora::crypto {

namespace {

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t prime5 = 0x27D4EB2F165667C5ULL;
constexpr size_t stripe = 32;

// Little-endian words, as the digest is defined; the program runs on little-endian machines only.
static_assert(std::endian::native == std::endian::little);

// Copied with memcpy because `at` may have any alignment, where reading through a cast pointer
// would be undefined.
uint64_t word64(const char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Returned as 64 bits so that the product with prime1 in digest is not cut to 32.
uint64_t word32(const char* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The arithmetic is unsigned and wraps at 64 bits, which the algorithm counts on.
uint64_t round(uint64_t lane, uint64_t input) { return std::rotl(lane + input * prime2, 31) * prime1; }

uint64_t merge(uint64_t hash, uint64_t lane) { return (hash ^ round(0, lane)) * prime1 + prime4; }

// The whole stripes from `at`, into the lanes; answers where they end.
const char* stripes(uint64_t (&lanes)[4], const char* at, const char* end)
{
    uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    // With 70 bytes this runs twice and returns a pointer to byte 64, leaving 6 for the caller.
    for (; size_t(end - at) >= stripe; at += stripe) {
        a = round(a, word64(at));
        b = round(b, word64(at + 8));
        c = round(c, word64(at + 16));
        d = round(d, word64(at + 24));
    }
    lanes[0] = a, lanes[1] = b, lanes[2] = c, lanes[3] = d;
    return at;
}

}

// The seed is kept beside the lanes because digest needs it for inputs under 32 bytes, which never
// reach the lanes.
Xxh64::Xxh64(uint64_t seed)
    : m_lanes { seed + prime1 + prime2, seed + prime2, seed, seed - prime1 }
    , m_seed(seed)
{
}

// Cuts the input into 32-byte stripes however the calls divide it. After 20 bytes and 20 more, 12
// of the second lot complete the held stripe and 8 are held.
void Xxh64::add(std::string_view bytes)
{
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    // Counted before the early return below, since digest mixes in the length of everything added.
    m_total += bytes.size();
    if (m_held > 0) {
        size_t taken = std::min(stripe - m_held, bytes.size());
        std::memcpy(m_stripe + m_held, at, taken);
        m_held += taken;
        at += taken;
        if (m_held < stripe)
            return;
        stripes(m_lanes, m_stripe, m_stripe + stripe);
        m_held = 0;
    }
    // Nothing is held at this point, so whole stripes are read straight from the caller's bytes.
    // Fewer than 32 remain, which fit in m_stripe.
    at = stripes(m_lanes, at, end);
    m_held = size_t(end - at);
    std::memcpy(m_stripe, at, m_held);
}

// Works on a local hash and changes no member, so more bytes can be added afterwards.
uint64_t Xxh64::digest() const
{
    uint64_t hash;
    // The total decides, not the held count: after exactly 64 bytes nothing is held, but the lanes
    // carry the data.
    if (m_total >= stripe) {
        hash = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) + std::rotl(m_lanes[2], 12)
            + std::rotl(m_lanes[3], 18);
        for (uint64_t lane : m_lanes)
            hash = merge(hash, lane);
    } else {
        hash = m_seed + prime5;
    }
    hash += m_total;
    const char* at = m_stripe;
    const char* end = at + m_held;
    // The held bytes go in as words of 8, then at most one of 4, then single bytes: 15 bytes make
    // one, one and three.
    for (; end - at >= 8; at += 8)
        hash = std::rotl(hash ^ round(0, word64(at)), 27) * prime1 + prime4;
    if (end - at >= 4) {
        hash = std::rotl(hash ^ (word32(at) * prime1), 23) * prime2 + prime3;
        at += 4;
    }
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended before the product.
    for (; at < end; ++at)
        hash = std::rotl(hash ^ (static_cast<uint8_t>(*at) * prime5), 11) * prime1;
    // The final shifts and products spread each input bit over the whole result.
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

// The one-call form gives the same value as feeding the bytes to Xxh64 in pieces.
uint64_t xxh64(std::string_view bytes, uint64_t seed)
{
    Xxh64 digest(seed);
    digest.add(bytes);
    return digest.digest();
}

}

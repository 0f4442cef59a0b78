// XXH64, the 64-bit xxHash digest: a fast check that a file's bytes are the ones seen before,
// several gigabytes a second. Not a cryptographic digest: it tells changed bytes from unchanged,
// never who changed them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ampora::crypto {

[[nodiscard]] uint64_t xxh64(std::string_view bytes, uint64_t seed = 0);

// The same digest of bytes given in pieces, so that a file is checked through a small buffer
// rather than held whole.
class Xxh64 {
public:
    explicit Xxh64(uint64_t seed = 0);

    void add(std::string_view bytes);
    // The digest of everything added so far; more may be added after.
    [[nodiscard]] uint64_t digest() const;

private:
    uint64_t m_lanes[4];
    uint64_t m_seed;
    uint64_t m_total = 0;
    // The start of a stripe not yet whole.
    char m_stripe[32];
    size_t m_held = 0;
};

}

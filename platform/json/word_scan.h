// Searching text eight bytes at a time for the first byte of some kind, for texts that are mostly
// long runs of bytes of no interest.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ampora::json::word_scan {

inline constexpr uint64_t ones = 0x0101010101010101u;
inline constexpr uint64_t highs = 0x8080808080808080u;

// The high bit of each zero byte of `word` is set; a borrow only runs upwards from a zero byte, so
// the lowest one set is always a real one.
constexpr uint64_t zero_bytes(uint64_t word) { return (word - ones) & ~word; }

// The same for each byte of `word` equal to `byte`.
constexpr uint64_t bytes_equal(uint64_t word, char byte)
{
    return zero_bytes(word ^ (ones * static_cast<unsigned char>(byte)));
}

// Where the first byte from `from` on that `marked` tells is, or the text's end; `marks(word)`
// gives the same bytes of eight at once, as their high bits, the lowest one exactly.
template<typename Marks, typename Marked>
size_t first_marked(std::string_view text, size_t from, Marks marks, Marked marked)
{
    static_assert(std::endian::native == std::endian::little, "the first byte read is the lowest");
    size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        uint64_t flagged = marks(word) & highs;
        if (flagged != 0)
            return i + static_cast<size_t>(std::countr_zero(flagged)) / 8;
    }
    while (i < text.size() && !marked(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

}

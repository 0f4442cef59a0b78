// The digest against the values its published reference gives.
#include "platform/crypto/xxh64.h"

#include <gtest/gtest.h>

#include <string>

namespace ampora::crypto {
namespace {

TEST(Xxh64, GivesTheReferenceDigests)
{
    // Empty, one byte, a short tail alone, and a 32-byte stripe with four- and one-byte tails after it.
    const struct {
        std::string_view bytes;
        uint64_t digest;
    } cases[] = {
        { "", 0xEF46DB3751D8E999ULL },
        { "a", 0xD24EC4F1A98C6E5BULL },
        { "abc", 0x44BC2CF5AD770999ULL },
        { "Nobody inspects the spammish repetition", 0xFBCEA83C8A378BF1ULL },
    };
    for (const auto& test : cases)
        EXPECT_EQ(xxh64(test.bytes), test.digest) << test.bytes;
}

TEST(Xxh64, TellsAChangedByteFromUnchangedBytes)
{
    std::string bytes(100'003, 'x');
    const uint64_t before = xxh64(bytes);
    for (size_t at : { size_t(0), size_t(31), size_t(50'000), bytes.size() - 1 }) {
        bytes[at] = 'y';
        EXPECT_NE(xxh64(bytes), before) << at;
        bytes[at] = 'x';
    }
    EXPECT_EQ(xxh64(bytes), before);
}

TEST(Xxh64, GivesTheSameDigestForBytesAddedInPieces)
{
    // Pieces shorter than a stripe, ending inside one, and longer than several.
    std::string bytes;
    for (int i = 0; i < 1'000; ++i)
        bytes += char('a' + i % 26);
    for (size_t piece : { size_t(1), size_t(7), size_t(31), size_t(32), size_t(33), size_t(100), bytes.size() }) {
        Xxh64 digest;
        for (size_t at = 0; at < bytes.size(); at += piece)
            digest.add(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(digest.digest(), xxh64(bytes)) << piece;
    }
    Xxh64 reference;
    reference.add("Nobody inspects");
    reference.add(" the spammish repetition");
    EXPECT_EQ(reference.digest(), 0xFBCEA83C8A378BF1ULL);
}

}
}

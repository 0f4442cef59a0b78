#include "platform/runtime/allocator.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// Small blocks a value frees go back into the arena at once, not onto lists that a later large request folds in.
TEST(AllocatorPolicy, FreedSmallBlocksAreNotHeldInFastLists)
{
    ampora::runtime::set_allocator_policy();
    // Other threads' arenas may still hold blocks freed before the policy was set, as the program's never do.
    const struct mallinfo2 before = ::mallinfo2();
    std::vector<void*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(std::malloc(24 + (i % 4) * 16));
    for (void* block : blocks)
        std::free(block);
    const struct mallinfo2 after = ::mallinfo2();
    EXPECT_EQ(after.smblks, before.smblks);
    EXPECT_EQ(after.fsmblks, before.fsmblks);
}

// A large block freed goes back to the system, however large a block freed before it was.
TEST(AllocatorPolicy, LargeBlocksAreMappedApartAfterALargerOneWasFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's, which this policy sets";
#endif
    ampora::runtime::set_allocator_policy();
    // Held in a volatile, so that the compiler keeps each block it could see go unused.
    static void* volatile held = nullptr;
    held = std::malloc(8 * ampora::runtime::large_block_bytes);
    std::free(held);
    const struct mallinfo2 before = ::mallinfo2();
    held = std::malloc(2 * ampora::runtime::large_block_bytes);
    const struct mallinfo2 during = ::mallinfo2();
    std::free(held);
    EXPECT_GE(during.hblkhd, before.hblkhd + 2 * ampora::runtime::large_block_bytes);
    EXPECT_EQ(::mallinfo2().hblkhd, before.hblkhd);
}

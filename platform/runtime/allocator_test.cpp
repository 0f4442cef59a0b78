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

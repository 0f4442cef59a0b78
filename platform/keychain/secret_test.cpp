/*
 * Checks that secret text is wiped across its whole buffer, leaves a moved-from object empty and
 * survives growth.
 */
#include "platform/keychain/secret.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ampora::keychain;

TEST(Secret, WipingOverwritesTheWholeAllocation)
{
    std::string text(100, 'k');
    // Shrinking keeps the buffer, so 90 old characters lie past the new end; wiping only size()
    // bytes would miss them.
    text.resize(10);
    const char* buffer = text.data();
    size_t capacity = text.capacity();
    wipe_string(text);
    EXPECT_TRUE(text.empty());
    // Stops the test before a buffer the string no longer owns is read.
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == 0; }));
}

TEST(Secret, MovingLeavesNothingBehindAndCopiesAreExplicit)
{
    for (std::string_view key :
        { std::string_view("short"), std::string_view("a-key-long-enough-to-live-on-the-heap") }) {
        Secret first(key);
        Secret second = std::move(first);
        EXPECT_EQ(second.view(), key);
        EXPECT_TRUE(first.empty());
        Secret third = second.copy();
        EXPECT_EQ(third, second);
    }
}

TEST(Secret, AppendingGrowsWithoutLosingText)
{
    Secret data;
    std::string expected;
    // 200 rounds of three characters reach 600, enough to force growth along the way.
    for (int i = 0; i < 200; ++i) {
        data.append("ab");
        data.push_back('c');
        expected += "abc";
    }
    EXPECT_EQ(data.view(), expected);
    std::string source = "taken";
    Secret adopted = Secret::adopt(std::move(source));
    EXPECT_EQ(adopted.view(), "taken");
}

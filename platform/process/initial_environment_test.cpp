/*
 * Checks the wipe on a hand-built block with callbacks that record or refuse, and the bounds
 * parser on made-up stat lines, so the real environment stays untouched. Block owns the bytes; the
 * tests point into them and pass its span, which decides what may be zeroed. Those pointers hold
 * only while the block's string neither grows nor moves.
 */
#include "platform/process/initial_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ampora::process;

namespace {

// "name=value" strings laid end to end as the kernel lays out a new process's environment.
struct Block {
    std::string bytes;
    // Offsets rather than pointers, as `bytes` may reallocate while it grows.
    std::vector<size_t> starts;

    explicit Block(std::initializer_list<std::string_view> entries)
    {
        for (auto entry : entries) {
            starts.push_back(bytes.size());
            bytes += entry;
            bytes += '\0';
        }
    }
    ByteSpan span() const { return { bytes.data(), bytes.data() + bytes.size() }; }
    // Ends at the first zero byte, so a wiped entry reads as its name and '='.
    std::string_view entry(size_t index) const { return bytes.data() + starts[index]; }
};

bool secret(std::string_view name) { return name == "KEY" || name == "EMPTY"; }

}

TEST(InitialEnvironment, ZeroesOnlyPickedValuesInsideTheBlockAndKeepsTheFirstOfEachName)
{
    Block block { "HOME=/home/person", "KEY=first-canary", "PLAIN=stays", "KEY=second-canary", "EMPTY=" };
    // A picked name, but its bytes lie outside the block, so they must survive.
    std::string outside = "KEY=heap-canary";
    std::vector<char*> entries;
    for (size_t start : block.starts)
        entries.push_back(block.bytes.data() + start);
    entries.push_back(outside.data());
    entries.push_back(nullptr);

    std::vector<std::pair<std::string, std::string>> kept;
    auto keep = [&](std::string_view name, std::string_view value) -> ampora::Result<void> {
        kept.emplace_back(name, value);
        return {};
    };
    ASSERT_TRUE(wipe_secret_values(entries.data(), block.span(), secret, keep));

    // The second KEY value is wiped too but not handed over; an empty value still is.
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, std::string>> { { "KEY", "first-canary" }, { "EMPTY", "" } }));
    EXPECT_EQ(block.bytes.find("canary"), std::string::npos);
    EXPECT_EQ(block.entry(0), "HOME=/home/person");
    EXPECT_EQ(block.entry(1), "KEY=");
    // 17 bytes: 4 of "KEY=", 12 zeroed from "first-canary", and the terminator.
    EXPECT_EQ(block.bytes.substr(block.starts[1], 17), std::string("KEY=") + std::string(12, '\0') + '\0');
    EXPECT_EQ(block.entry(2), "PLAIN=stays");
    EXPECT_EQ(block.entry(3), "KEY=");
    EXPECT_EQ(block.entry(4), "EMPTY=");
    EXPECT_EQ(outside, "KEY=heap-canary");
}

TEST(InitialEnvironment, AValueThatCouldNotBeKeptIsLeftInPlace)
{
    Block block { "KEY=only-copy" };
    char* entries[] = { block.bytes.data(), nullptr };
    auto refuse = [](std::string_view, std::string_view) -> ampora::Result<void> { return ampora::fail("no room"); };
    auto wiped = wipe_secret_values(entries, block.span(), secret, refuse);
    ASSERT_FALSE(wiped);
    EXPECT_EQ(wiped.error().message, "no room");
    EXPECT_EQ(block.entry(0), "KEY=only-copy");
}

TEST(InitialEnvironment, ReadsTheBoundsAfterACommandNameWithSpacesAndParentheses)
{
    std::string stat = "4242 (a) b (c) S";
    // The S is field 3, so these fill 4 to 49 and the bounds land on 50 and 51. The negative one
    // must be skipped, not parsed.
    for (int field = 4; field <= 49; ++field)
        stat += " " + std::to_string(field == 20 ? -5 : field);
    stat += " 140737488347000 140737488349000 0\n";
    auto block = environment_block_of_stat(stat);
    ASSERT_TRUE(block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->first), 140737488347000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->end), 140737488349000u);

    // Too few fields, no closing parenthesis, and nothing at all.
    for (std::string_view broken : { "4242 (a) S 1 2 3", "4242 no name", "" })
        EXPECT_FALSE(environment_block_of_stat(broken)) << broken;
}

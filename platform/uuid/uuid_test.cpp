/*
 * Checks that fresh ids carry the version and variant bits and differ from each other, that a
 * forked child and its parent hand out different ids, and that parsing takes two text shapes in
 * either case and prints one. The pool of random bytes belongs to the thread and outlives a test,
 * so each test may begin with a partly used pool.
 */
#include "platform/uuid/uuid.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using ampora::Uuid;

TEST(Uuid, VersionFourBitsAndUniqueness)
{
    // More ids than one pool of random bytes holds, so they run across its refills.
    std::set<std::string> seen;
    // 1000 ids take 16000 bytes and the pool holds 4096, or 256 ids, so at least three refills
    // fall inside the loop.
    for (int i = 0; i < 1000; ++i) {
        auto text = Uuid::v4().to_string();
        ASSERT_EQ(text.size(), 36u);
        // Byte 6 starts at index 14, after 12 digits and two hyphens.
        EXPECT_EQ(text[14], '4');
        // The top two bits of byte 8 are set to 10, which leaves 8, 9, a or b as its first digit.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// Ids come from a pool of random bytes; a forked child must not hand out the ones its parent will.
TEST(Uuid, AForkedChildNeverRepeatsItsParentsNextId)
{
    (void)Uuid::v4();
    // The id made above registered the fork handler and left the pool filled; otherwise the child
    // would have no inherited bytes to repeat.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto made = Uuid::v4().bytes();
        ssize_t written = ::write(pipe_ends[1], made.data(), made.size());
        ::_exit(written == static_cast<ssize_t>(made.size()) ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::array<uint8_t, 16> from_child {};
    ASSERT_EQ(::read(pipe_ends[0], from_child.data(), from_child.size()), static_cast<ssize_t>(from_child.size()));
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_NE(from_child, Uuid::v4().bytes());
}

TEST(Uuid, ParsesBothFormsInEitherCase)
{
    const char* forms[] = {
        "0f8fad5b-d9cb-469f-a165-70867728950e",
        "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e",
        "0F8FAD5BD9CB469FA16570867728950E",
    };
    for (auto form : forms) {
        auto parsed = Uuid::parse(form);
        ASSERT_TRUE(parsed) << form;
        EXPECT_EQ(parsed->to_string(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    }
}

TEST(Uuid, RefusesOtherShapes)
{
    // The fifth entry has the right length of 36 but lacks its first hyphen, so only the separator
    // check can refuse it.
    const char* bad[] = {
        "",
        "not-a-uuid",
        "0f8fad5b-d9cb-469f-a165-70867728950",
        "0f8fad5b-d9cb-469f-a165-70867728950e0",
        "0f8fad5bd9cb-469f-a165-70867728950e0",
        "0f8fad5b-d9cb-469f-a165-70867728950g",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "0f8fad5b d9cb 469f a165 70867728950e",
    };
    for (auto text : bad)
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

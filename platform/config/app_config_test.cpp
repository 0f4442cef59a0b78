/*
 * Checks that a full semantic version is split into its five parts, and that incomplete,
 * zero-padded, non-numeric, over-long and empty texts are refused.
 */
#include "platform/config/app_config.h"

#include <gtest/gtest.h>

using namespace ampora::config;

TEST(SemanticVersion, ParsesAndRefuses)
{
    auto version = parse_semantic_version("1.20.3-beta.1+build.5");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 1u);
    EXPECT_EQ(version->minor, 20u);
    EXPECT_EQ(version->patch, 3u);
    EXPECT_EQ(version->pre_release, "beta.1");
    EXPECT_EQ(version->build, "build.5");
    for (auto bad : { "1.2", "01.2.3", "1.2.3-", "1.2.3+", "a.b.c", "1.2.3.4", "" })
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

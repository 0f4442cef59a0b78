#include "platform/fs/write_private.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

TEST(WritePrivate, CreatesOwnerOnlyAndTruncates)
{
    auto path = std::filesystem::path(::testing::TempDir()) / "private.json";
    std::filesystem::remove(path);
    ASSERT_TRUE(ampora::fs::write_private(path, "a much longer first text").has_value());
    ASSERT_TRUE(ampora::fs::write_private(path, "short").has_value());
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "short");
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto missing = ampora::fs::write_private("/nonexistent/folder/file", "x");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message.find("No such file"), std::string::npos);
}

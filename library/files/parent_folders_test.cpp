// The folders of many project paths met in turn.
#include "library/files/parent_folders.h"

#include "tests/support/opened_names.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quillon_lib::library::files {
namespace {

namespace fs = std::filesystem;

TEST(ParentFolders, OpensTheSharedFoldersOnceAndEachPathsOwnFolder)
{
    testing::TempFolder temp;
    for (const char* folder : { "Sources/Captures/day-1", "Sources/Captures/day-2", "Sources/Other/day-1" })
        fs::create_directories(temp.path() / folder);
    auto root = Dir::root(temp.path(), Create::No);
    ASSERT_TRUE(root && *root);
    ParentFolders folders(**root);

    library::testing::OpenedNames opened;
    // Each parent is the folder its path names: a file made through it lands there.
    for (const char* path :
        { "Sources/Captures/day-1/a.json", "Sources/Captures/day-2/b.json", "Sources/Other/day-1/c.json" }) {
        auto parent = folders.parent_if_present(path);
        ASSERT_TRUE(parent && *parent) << path;
        ASSERT_TRUE((*parent)->folder.new_file((*parent)->leaf, path).has_value()) << path;
        std::ifstream in(temp.path() / path);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, path);
    }
    EXPECT_EQ(opened.count("Sources"), 1u);
    EXPECT_EQ(opened.count("Captures"), 1u);
    EXPECT_EQ(opened.count("day-1"), 2u);

    // A folder missing on the way is no parent; the paths after it are met as before.
    auto absent = folders.parent_if_present("Sources/Gone/day-1/d.json");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());
    auto again = folders.parent_if_present("Sources/Captures/day-2/b.json");
    ASSERT_TRUE(again && *again);
    EXPECT_TRUE((*again)->folder.entry_status("b.json").has_value());
    EXPECT_EQ(
        folders.parent_if_present("Sources/.hidden/x").error().message, "A visible file or folder name is required");
}

}
}

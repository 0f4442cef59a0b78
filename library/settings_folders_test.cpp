// Tests of the data folder list of the settings view.
#include "library/settings_folders.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::settings_folders {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFolder;

// Checks the folder list and the choice of a folder to open, on a real library with one project.
// The application folders are set up beside the library root, with the cache as a link. The list
// is built once without a project and compared as JSON, then once with it and compared by
// position, and openable is tried on both.
TEST(WorkspaceFolders, ListsTheLibraryTheProjectAndTheApplicationFolders)
{
    LibraryFolder folder;
    folder.add_project("Alpha");
    auto snapshot = folder.snapshot();
    fs::path data = folder.root().parent_path() / "data";
    fs::create_directories(data);
    fs::create_directories(folder.root().parent_path() / "real-cache");
    // The link's target exists, but folder_exists does not follow links, so the cache must be
    // listed as missing.
    fs::create_symlink(folder.root().parent_path() / "real-cache", folder.root().parent_path() / "cache");
    // The same folder serves as application data and settings; both are still listed.
    AppFolders app { data, data, folder.root().parent_path() / "cache" };

    auto plain = workspace_folders(folder.library(), std::nullopt, app);
    ASSERT_TRUE(plain.has_value()) << plain.error().message;
    std::string listed;
    for (const auto& entry : *plain)
        listed += ampora::json::write(entry.to_json()) + "\n";
    EXPECT_EQ(listed,
        R"({"id":"library","path":")" + folder.root().string()
            + R"(","exists":true})"
              "\n"
              R"({"id":"appData","path":")"
            + data.string()
            + R"(","exists":true})"
              "\n"
              R"({"id":"settings","path":")"
            + data.string()
            + R"(","exists":true})"
              "\n"
              R"({"id":"cache","path":")"
            + app.cache.string()
            + R"(","exists":false})"
              "\n");

    auto project = workspace_folders(folder.library(), snapshot.projects[0].id, app);
    ASSERT_TRUE(project.has_value()) << project.error().message;
    // The library, four project folders and three application folders.
    ASSERT_EQ(project->size(), 8u);
    const std::pair<FolderId, const char*> expected[]
        = { { FolderId::Project, "" }, { FolderId::Snapshots, "/Sources/Captures" },
              { FolderId::Deliverables, "/Deliverables" }, { FolderId::Sessions, "/Sessions" } };
    for (size_t i = 0; i < 4; ++i) {
        // The offset of 1 skips the library, which comes first.
        EXPECT_EQ((*project)[i + 1].id, expected[i].first);
        EXPECT_EQ((*project)[i + 1].path, (folder.root() / "Alpha").string() + expected[i].second);
    }
    // In this new project Captures, at index 2, is absent while Deliverables, at index 3, is
    // present.
    EXPECT_FALSE((*project)[2].exists);
    EXPECT_TRUE((*project)[3].exists);

    // On failure value_or gives an empty path, which cannot equal the expected one.
    EXPECT_EQ(openable(*project, FolderId::Sessions).value_or(""), folder.root() / "Alpha/Sessions");
    // The same refusal covers three situations: listed but missing, not listed because no project
    // was given, and present only as a link.
    EXPECT_EQ(openable(*project, FolderId::Snapshots).error().message, "The folder is unavailable.");
    EXPECT_EQ(openable(*plain, FolderId::Sessions).error().message, "The folder is unavailable.");
    EXPECT_EQ(openable(*plain, FolderId::Cache).error().message, "The folder is unavailable.");
    // The error from looking up the project passes through both list functions unchanged.
    EXPECT_EQ(workspace_folders(folder.library(), "disk-project-none", app).error().message, "Unknown project");
}

}
}

// End to end: the library commands of the real program over its loopback transport, on a real
// library folder.
#include "support/running_program.h"

#include "library/testing/library_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::item_at;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

class LibraryCommands : public ::testing::Test {
protected:
    LibraryCommands()
    {
        // A stand-in file manager launcher, found first in PATH, that records what it was asked to open.
        fs::create_directories(m_temp.path() / "bin");
        write_file(m_temp.path() / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened().string() + "'\n");
        fs::permissions(m_temp.path() / "bin/xdg-open", fs::perms(0755));
        m_program.emplace(std::map<std::string, std::string> { { "PATH", (m_temp.path() / "bin").string() + ":/usr/bin:/bin" } });
    }

    fs::path opened() const { return m_temp.path() / "opened"; }
    fs::path root() const { return fs::canonical(m_program->app_data()) / "Library"; }

    Value info()
    {
        auto reply = m_program->invoke("library_info");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }

    TempFolder m_temp;
    std::optional<RunningProgram> m_program;
};

TEST_F(LibraryCommands, InfoAnswersTheSnapshotOfTheLibraryFolder)
{
    Value empty = info();
    EXPECT_EQ(empty["root"], root().string());
    EXPECT_TRUE(empty["projects"].empty());
    EXPECT_TRUE(fs::is_directory(root()));

    for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
        fs::create_directories(root() / "Gas storage" / sub);
    write_file(root() / "Gas storage/Sources/levels.csv", "day,fill\n2025-01-01,71.2\n");
    Value snapshot = info();
    ASSERT_EQ(snapshot["projects"].size(), 1u);
    EXPECT_EQ(snapshot["projects"][0]["name"], "Gas storage");
    std::string id = item_at(snapshot, "Sources/levels.csv");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(snapshot["items"][0]["body"], "day,fill\n2025-01-01,71.2\n");

    // The dropped file keeps its id under a new name.
    fs::rename(root() / "Gas storage/Sources/levels.csv", root() / "Gas storage/Sources/storage levels.csv");
    Value renamed = info();
    EXPECT_EQ(item_at(renamed, "Sources/storage levels.csv"), id);
    EXPECT_EQ(renamed["items"][0]["title"], "storage levels.csv");
}

TEST_F(LibraryCommands, OpenProjectRunsTheFileManagerLauncher)
{
    for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
        fs::create_directories(root() / "Alpha" / sub);
    std::string project = info()["projects"][0]["id"];

    auto opened_reply = m_program->invoke("library_open_project", { { "id", project }, { "expectedRoot", nullptr } });
    EXPECT_EQ(opened_reply.status, 200) << opened_reply.body;
    EXPECT_EQ(opened_reply.body, "null");
    EXPECT_EQ(read_file(opened()), (root() / "Alpha").string());

    auto unknown = m_program->invoke("library_open_project", { { "id", "disk-project-none" } });
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Unknown project");

    auto stale = m_program->invoke("library_open_project", { { "id", project }, { "expectedRoot", "/elsewhere" } });
    EXPECT_EQ(stale.body, "Library root changed");
}

TEST_F(LibraryCommands, SessionReadsAStoredSession)
{
    for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
        fs::create_directories(root() / "Alpha" / sub);
    write_file(root() / "Alpha/Sessions/talk.json",
        R"({"provider":"codex","instructions":"","template":"","attachments":[],"messages":[]})");
    std::string id = item_at(info(), "Sessions/talk.json");

    auto session = m_program->invoke("library_session", { { "id", id }, { "expectedRoot", root().string() + "/" } });
    ASSERT_EQ(session.status, 200) << session.body;
    EXPECT_EQ(session.json()["id"], id);

    auto missing = m_program->invoke("library_session", Value::object());
    EXPECT_EQ(missing.status, 400);
    EXPECT_TRUE(missing.body.starts_with("invalid args `id` for command `library_session`")) << missing.body;
}

}

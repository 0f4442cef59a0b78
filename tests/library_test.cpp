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

TEST_F(LibraryCommands, CreateAProjectSaveAWorkflowAndASessionAndRefuseStaleWrites)
{
    auto created = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "green" } });
    ASSERT_EQ(created.status, 200) << created.body;
    Value snapshot = created.json();
    ASSERT_EQ(snapshot["projects"].size(), 1u);
    std::string project = snapshot["projects"][0]["id"];
    std::string compare = snapshot["workflows"][project]["compare"]["template"];
    EXPECT_EQ(compare, "## Agreement\n\n## Differences\n\n## Open questions\n");
    EXPECT_EQ(read_file(root() / "Grid/.pellam/templates/compare.md"), compare);

    auto again = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "green" } });
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body, "A project with that name already exists");

    Value save = { { "project", project }, { "skill", "compare" }, { "part", "template" }, { "expected", compare },
        { "text", "## Mine\n" } };
    auto saved = m_program->invoke("library_save_workflow", save);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, "null");
    auto stale = m_program->invoke("library_save_workflow", save);
    EXPECT_EQ(stale.body, "This workflow file changed. Reopen the editor to load the saved version.");
    EXPECT_EQ(read_file(root() / "Grid/.pellam/templates/compare.md"), "## Mine\n");
    EXPECT_EQ(info()["workflows"][project]["compare"]["template"], "## Mine\n");

    write_file(root() / "Grid/Sessions/chat.json",
        R"({"provider":"claude","instructions":"","template":"","attachments":[],"messages":[]})");
    std::string chat = item_at(info(), "Sessions/chat.json");
    Value stored = m_program->invoke("library_session", { { "id", chat } }).json();
    Value next = stored;
    next["messages"] = Value::array({ Value { { "role", "user" }, { "text", "hello" } } });
    auto written = m_program->invoke("library_save_session", { { "session", next }, { "expected", stored } });
    ASSERT_EQ(written.status, 200) << written.body;
    EXPECT_EQ(written.body, "null");
    std::string on_disk = read_file(root() / "Grid/Sessions/chat.json");
    auto late = m_program->invoke("library_save_session", { { "session", next }, { "expected", stored } });
    EXPECT_EQ(late.body, "Session changed");
    auto moved = m_program->invoke("library_save_session",
        { { "session", next }, { "expected", next }, { "expectedRoot", "/elsewhere" } });
    EXPECT_EQ(moved.body, "Library root changed");
    EXPECT_EQ(read_file(root() / "Grid/Sessions/chat.json"), on_disk);
    EXPECT_EQ(m_program->invoke("library_session", { { "id", chat } }).json()["messages"][0]["text"], "hello");
}

TEST_F(LibraryCommands, StoreASourceAndADeliverableThenEditItsTextKeepingTheRevision)
{
    Value snapshot = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "blue" } }).json();
    std::string project = snapshot["projects"][0]["id"];
    Value source = { { "id", "disk-item-upload" }, { "title", "Scan" }, { "project", project }, { "body", "page" },
        { "kind", "source" } };
    Value report = { { "id", "disk-item-report" }, { "title", "Q1 / Q2" }, { "project", project }, { "body", "v1" },
        { "kind", "deliverable" }, { "format", "Markdown" }, { "sources", Value::array({ "disk-item-upload" }) } };
    Value rows = Value::array({ Value { { "item", source }, { "folder", "scans/2025" },
                                    { "file", { { "name", "scan.pdf" }, { "type", "application/pdf" }, { "bytes", { 37, 80, 68, 70 } } } } },
        Value { { "item", report } } });
    auto stored = m_program->invoke("library_store_records", { { "rows", rows } });
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(item_at(stored.json(), "Sources/scans/2025/scan.pdf"), "disk-item-upload");
    EXPECT_EQ(read_file(root() / "Grid/Sources/scans/2025/scan.pdf"), "%PDF");
    EXPECT_EQ(read_file(root() / "Grid/Deliverables/Q1 - Q2.md"), "v1");

    auto again = m_program->invoke("library_store_records", { { "rows", rows } });
    EXPECT_EQ(again.body, "Invalid or duplicate disk item ID");
    auto bad = m_program->invoke("library_store_records", { { "rows", Value::array({ Value { { "folder", "x" } } }) } });
    EXPECT_EQ(bad.body, "invalid args `rows` for command `library_store_records`: missing field `item`");

    Value edit = { { "id", "disk-item-report" }, { "change", { { "body", "v2" }, { "favourite", true } } }, { "expectedBody", "v1" } };
    auto patched = m_program->invoke("library_patch", edit);
    ASSERT_EQ(patched.status, 200) << patched.body;
    Value revisions = patched.json()["edits"]["disk-item-report"]["revisions"];
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0]["previous"], "v1");
    EXPECT_EQ(read_file(root() / "Grid/Deliverables/Q1 - Q2.md"), "v2");

    std::string index = read_file(root() / "Grid/.pellam/nightly/index.json");
    auto stale = m_program->invoke("library_patch", edit);
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(stale.body, "File changed");
    EXPECT_EQ(read_file(root() / "Grid/Deliverables/Q1 - Q2.md"), "v2");
    EXPECT_EQ(read_file(root() / "Grid/.pellam/nightly/index.json"), index);
}

}

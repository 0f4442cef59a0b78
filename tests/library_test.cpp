// End to end: the library commands of the real program over its loopback transport, on a real
// library folder.
#include "support/running_program.h"

#include "library/reader_cache/page_text_cache.h"
#include "tests/support/library_folder.h"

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
using quillon_lib::library::testing::write_program;

class LibraryCommands : public ::testing::Test {
protected:
    LibraryCommands()
    {
        // Stand-ins for the desktop's launchers, found first in PATH: xdg-open records what it was
        // asked to open, and no file manager answers on D-Bus.
        write_program(m_temp.path() / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened().string() + "'\n");
        write_program(m_temp.path() / "bin/gdbus", "#!/bin/sh\nexit 1\n");
        m_program.emplace(
            std::map<std::string, std::string> { { "PATH", (m_temp.path() / "bin").string() + ":/usr/bin:/bin" } });
    }

    fs::path opened() const { return m_temp.path() / "opened"; }
    fs::path root() const { return fs::canonical(m_program->app_data()) / "Library"; }
    void add_project(const std::string& name) const
    {
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            fs::create_directories(root() / name / sub);
    }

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

TEST_F(LibraryCommands, OriginalArrivesAsNameTypeAndByteValues)
{
    add_project("Alpha");
    write_file(root() / "Alpha/Sources/levels.csv", "day,fill\n");
    std::string id = item_at(info(), "Sources/levels.csv");
    auto reply = m_program->invoke("library_original", { { "id", id } });
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, R"({"name":"levels.csv","type":"text/csv","bytes":[100,97,121,44,102,105,108,108,10]})");
}

TEST_F(LibraryCommands, OpeningRunsTheLauncherWithTheVerifiedFileAndRefusesAScript)
{
    add_project("Alpha");
    write_file(root() / "Alpha/Sources/grid notes.txt", "plain text");
    write_file(root() / "Alpha/Sources/setup.sh", "#!/bin/sh\nrm -rf ~\n");
    Value snapshot = info();
    std::string notes = item_at(snapshot, "Sources/grid notes.txt");
    std::string script = item_at(snapshot, "Sources/setup.sh");
    Value open { { "id", notes }, { "action", "open" }, { "expectedRoot", root().string() } };

    auto opened_reply = m_program->invoke("library_open_original", open);
    ASSERT_EQ(opened_reply.status, 200) << opened_reply.body;
    EXPECT_EQ(read_file(opened()), "file://" + (root() / "Alpha/Sources/grid%20notes.txt").string());
    fs::remove(opened());

    auto refused = m_program->invoke(
        "library_open_original", { { "id", script }, { "action", "open" }, { "expectedRoot", root().string() } });
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "Use Show in folder for this file type.");
    EXPECT_FALSE(fs::exists(opened()));

    // Without a file manager service, revealing opens the folder that holds the file.
    auto revealed = m_program->invoke(
        "library_open_original", { { "id", script }, { "action", "reveal" }, { "expectedRoot", root().string() } });
    ASSERT_EQ(revealed.status, 200) << revealed.body;
    EXPECT_EQ(read_file(opened()), (root() / "Alpha/Sources").string());
    fs::remove(opened());

    // Replaced by another file of the same name: refused for both actions, nothing opened.
    fs::remove(root() / "Alpha/Sources/grid notes.txt");
    write_file(root() / "Alpha/Sources/grid notes.txt", "other text");
    for (const char* action : { "open", "reveal" }) {
        open["action"] = action;
        auto changed = m_program->invoke("library_open_original", open);
        EXPECT_EQ(changed.body, "The original changed. Refresh the library and try again.") << action;
    }
    EXPECT_FALSE(fs::exists(opened()));
    auto reread = m_program->invoke("library_original", { { "id", notes } });
    EXPECT_EQ(reread.json()["bytes"].size(), 10u);

    auto no_root = m_program->invoke("library_open_original", { { "id", notes }, { "action", "open" } });
    EXPECT_EQ(no_root.status, 400);
    EXPECT_TRUE(no_root.body.starts_with("invalid args `expectedRoot` for command `library_open_original`"))
        << no_root.body;
}

TEST_F(LibraryCommands, PageTextIsStoredAndReadBack)
{
    add_project("Alpha");
    const std::string content = "%PDF-1.7 balancing report";
    write_file(root() / "Alpha/Sources/balancing.pdf", content);
    Value snapshot = info();
    std::string id = item_at(snapshot, "Sources/balancing.pdf");
    Value call { { "id", id }, { "expectedRoot", root().string() }, { "revision", snapshot["revisions"][id] },
        { "digest", quillon_lib::library::reader_cache::hex_hash(content) } };

    Value save = call;
    save["page"] = *ampora::json::read(
        R"({"number":2,"method":"ocr","lines":[{"text":"Reserve 4 GW","box":[0.1,0.2,0.5,0.05]}]})");
    auto saved = m_program->invoke("library_save_pdf_page", save);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, "null");

    auto text = m_program->invoke("library_pdf_text", call);
    ASSERT_EQ(text.status, 200) << text.body;
    EXPECT_EQ(text.body,
        R"({"pages":[{"number":2,"method":"ocr","lines":[{"text":"Reserve 4 GW","box":[0.1,0.2,0.5,0.05]}]}],"nextAfter":null})");

    save["page"]["method"] = "scan";
    auto refused = m_program->invoke("library_save_pdf_page", save);
    EXPECT_EQ(refused.body,
        "invalid args `page` for command `library_save_pdf_page`: unknown variant `scan`, expected `native` or `ocr`");
    call["afterPage"] = 20'001;
    EXPECT_EQ(m_program->invoke("library_pdf_text", call).body, "Invalid PDF cache cursor");
}

TEST_F(LibraryCommands, WorkspaceFoldersListAndOpen)
{
    add_project("Alpha");
    std::string project = info()["projects"][0]["id"];
    auto listed = m_program->invoke("inspect_workspace_folders", { { "projectId", project } });
    ASSERT_EQ(listed.status, 200) << listed.body;
    std::vector<std::string> ids;
    for (const auto& folder : listed.json())
        ids.push_back(folder["id"]);
    EXPECT_EQ(ids,
        (std::vector<std::string> {
            "library", "project", "snapshots", "deliverables", "sessions", "appData", "settings", "cache" }));
    EXPECT_EQ(m_program->invoke("inspect_workspace_folders").json().size(), 4u);

    auto opened_reply = m_program->invoke("open_workspace_folder", { { "id", "sessions" }, { "projectId", project } });
    ASSERT_EQ(opened_reply.status, 200) << opened_reply.body;
    EXPECT_EQ(read_file(opened()), (root() / "Alpha/Sessions").string());
    EXPECT_EQ(m_program->invoke("open_workspace_folder", { { "id", "snapshots" } }).body, "The folder is unavailable.");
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
        { "text", "## Mine\n" }, { "expectedRoot", root().string() } };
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
    auto moved = m_program->invoke(
        "library_save_session", { { "session", next }, { "expected", next }, { "expectedRoot", "/elsewhere" } });
    EXPECT_EQ(moved.body, "Library root changed");
    EXPECT_EQ(read_file(root() / "Grid/Sessions/chat.json"), on_disk);
    EXPECT_EQ(m_program->invoke("library_session", { { "id", chat } }).json()["messages"][0]["text"], "hello");
}

// The commands that delete or overwrite the person's files check the root they were shown; a call
// that leaves it out, or sends null, is refused before the library is touched.
TEST_F(LibraryCommands, DeletingAndWorkflowWritesRequireTheExpectedRoot)
{
    Value snapshot = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "green" } }).json();
    std::string project = snapshot["projects"][0]["id"];
    std::string compare = snapshot["workflows"][project]["compare"]["template"];
    write_file(root() / "Grid/Deliverables/report.md", "# report");
    snapshot = info();
    std::string report = item_at(snapshot, "Deliverables/report.md");

    struct Case {
        const char* command;
        Value args;
    };
    const Case cases[] = {
        { "library_save_workflow",
            { { "project", project }, { "skill", "compare" }, { "part", "template" }, { "expected", compare },
                { "text", "## Mine\n" } } },
        { "library_delete_deliverables",
            { { "project", project }, { "revisions", { { report, snapshot["revisions"][report] } } } } },
    };
    for (const auto& [command, args] : cases) {
        std::string prefix = "invalid args `expectedRoot` for command `" + std::string(command) + "`: ";
        auto missing = m_program->invoke(command, args);
        EXPECT_EQ(missing.status, 400) << command;
        EXPECT_EQ(missing.body, prefix + "command " + command + " missing required key expectedRoot");
        Value with_null = args;
        with_null["expectedRoot"] = nullptr;
        auto null = m_program->invoke(command, with_null);
        EXPECT_EQ(null.status, 400) << command;
        EXPECT_EQ(null.body, prefix + "invalid type: null, expected a string");
    }
    EXPECT_EQ(read_file(root() / "Grid/.pellam/templates/compare.md"), compare);
    EXPECT_EQ(read_file(root() / "Grid/Deliverables/report.md"), "# report");
    EXPECT_EQ(item_at(info(), "Deliverables/report.md"), report);
}

TEST_F(LibraryCommands, StoreASourceAndADeliverableThenEditItsTextKeepingTheRevision)
{
    Value snapshot = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "blue" } }).json();
    std::string project = snapshot["projects"][0]["id"];
    Value source = { { "id", "disk-item-upload" }, { "title", "Scan" }, { "project", project }, { "body", "page" },
        { "kind", "source" } };
    Value report = { { "id", "disk-item-report" }, { "title", "Q1 / Q2" }, { "project", project }, { "body", "v1" },
        { "kind", "deliverable" }, { "format", "Markdown" }, { "sources", Value::array({ "disk-item-upload" }) } };
    Value rows = Value::array(
        { Value { { "item", source }, { "folder", "scans/2025" },
              { "file", { { "name", "scan.pdf" }, { "type", "application/pdf" }, { "bytes", { 37, 80, 68, 70 } } } } },
            Value { { "item", report } } });
    auto stored = m_program->invoke("library_store_records", { { "rows", rows } });
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(item_at(stored.json(), "Sources/scans/2025/scan.pdf"), "disk-item-upload");
    EXPECT_EQ(read_file(root() / "Grid/Sources/scans/2025/scan.pdf"), "%PDF");
    EXPECT_EQ(read_file(root() / "Grid/Deliverables/Q1 - Q2.md"), "v1");

    auto again = m_program->invoke("library_store_records", { { "rows", rows } });
    EXPECT_EQ(again.body, "Invalid or duplicate disk item ID");
    auto bad
        = m_program->invoke("library_store_records", { { "rows", Value::array({ Value { { "folder", "x" } } }) } });
    EXPECT_EQ(bad.body, "invalid args `rows` for command `library_store_records`: missing field `item`");

    Value edit = { { "id", "disk-item-report" }, { "change", { { "body", "v2" }, { "favourite", true } } },
        { "expectedBody", "v1" } };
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

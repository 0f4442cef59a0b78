// End to end: the library commands of the real program over its loopback transport, on a real
// library folder.
#include "support/running_program.h"

#include "library/reader_cache/page_text_cache.h"
#include "library/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

std::string item_at(const Value& snapshot, const std::string& path)
{
    for (auto it = snapshot["paths"].begin(); it != snapshot["paths"].end(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    return "";
}

class LibraryCommands : public ::testing::Test {
protected:
    LibraryCommands()
    {
        // Stand-ins for the desktop's launchers, found first in PATH: xdg-open records what it was
        // asked to open, and no file manager answers on D-Bus.
        fs::create_directories(m_temp.path() / "bin");
        write_file(m_temp.path() / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened().string() + "'\n");
        write_file(m_temp.path() / "bin/gdbus", "#!/bin/sh\nexit 1\n");
        for (const char* name : { "xdg-open", "gdbus" })
            fs::permissions(m_temp.path() / "bin" / name, fs::perms(0755));
        m_program.emplace(std::map<std::string, std::string> { { "PATH", (m_temp.path() / "bin").string() + ":/usr/bin:/bin" } });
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

    auto refused = m_program->invoke("library_open_original",
        { { "id", script }, { "action", "open" }, { "expectedRoot", root().string() } });
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "Use Show in folder for this file type.");
    EXPECT_FALSE(fs::exists(opened()));

    // Without a file manager service, revealing opens the folder that holds the file.
    auto revealed = m_program->invoke("library_open_original",
        { { "id", script }, { "action", "reveal" }, { "expectedRoot", root().string() } });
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
    EXPECT_TRUE(no_root.body.starts_with("invalid args `expectedRoot` for command `library_open_original`")) << no_root.body;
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
    save["page"] = *ampora::json::read(R"({"number":2,"method":"ocr","lines":[{"text":"Reserve 4 GW","box":[0.1,0.2,0.5,0.05]}]})");
    auto saved = m_program->invoke("library_save_pdf_page", save);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.body, "null");

    auto text = m_program->invoke("library_pdf_text", call);
    ASSERT_EQ(text.status, 200) << text.body;
    EXPECT_EQ(text.body, R"({"pages":[{"number":2,"method":"ocr","lines":[{"text":"Reserve 4 GW","box":[0.1,0.2,0.5,0.05]}]}],"nextAfter":null})");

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
    EXPECT_EQ(ids, (std::vector<std::string> { "library", "project", "snapshots", "deliverables", "sessions", "appData",
                       "settings", "cache" }));
    EXPECT_EQ(m_program->invoke("inspect_workspace_folders").json().size(), 4u);

    auto opened_reply = m_program->invoke("open_workspace_folder", { { "id", "sessions" }, { "projectId", project } });
    ASSERT_EQ(opened_reply.status, 200) << opened_reply.body;
    EXPECT_EQ(read_file(opened()), (root() / "Alpha/Sessions").string());
    EXPECT_EQ(m_program->invoke("open_workspace_folder", { { "id", "snapshots" } }).body, "The folder is unavailable.");
}

}

// End to end: what the person reads when a request carries an unreadable number or a desktop
// helper fails: one plain sentence, never a library's exception text or a helper's output.
#include "support/running_program.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::item_at;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
using quillon_lib::library::testing::write_program;

class FailureWording : public ::testing::Test {
protected:
    FailureWording()
    {
        // Launchers that fail the way desktop helpers do, with several lines meant for a terminal.
        fs::path bin = m_temp.path() / "bin";
        fs::create_directories(bin);
        write_program(bin / "xdg-open",
            "#!/bin/sh\necho 'gio: file:///x: No application is registered' >&2\n"
            "echo 'kde-open: command not found' >&2\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
        write_program(bin / "gdbus", "#!/bin/sh\necho 'Error: GDBus.Error:org.freedesktop.DBus.Error' >&2\nexit 1\n");
        fs::create_symlink(fs::path(AMPORA_FAKES_DIR) / "screen_picker", bin / "picker-fail");
        m_program.emplace(std::map<std::string, std::string> { { "PATH", bin.string() + ":/usr/bin:/bin" },
            { "AMPORA_CAPTURE_PROGRAM", (bin / "picker-fail").string() } });
    }

    TempFolder m_temp;
    std::optional<RunningProgram> m_program;
};

TEST_F(FailureWording, EachFailureIsOnePlainSentence)
{
    auto created = m_program->invoke("library_create_project", { { "name", "Grid" }, { "color", "green" } });
    ASSERT_EQ(created.status, 200) << created.body;
    std::string project = created.json()["projects"][0]["id"];
    fs::path root = fs::canonical(m_program->app_data()) / "Library";
    write_file(root / "Grid/Sources/notes.txt", "grid notes");
    Value snapshot = m_program->invoke("library_info").json();
    std::string notes = item_at(snapshot, "Sources/notes.txt");
    std::string where = snapshot["root"];

    const std::string folder_not_shown = "The file manager could not show this folder.";
    struct Case {
        const char* command;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        { "library_session", R"({"id":"x","expectedRoot":1e999})",
            "The request body is not valid JSON: number out of range at line 1 column 30" },
        { "capture_screenshot", "{}",
            "The screenshot could not be taken; check that the screen capture program can reach your display and "
            "try again." },
        { "library_open_project", ampora::json::write(Value { { "id", project } }), folder_not_shown },
        { "library_open_original",
            ampora::json::write(Value { { "id", notes }, { "action", "reveal" }, { "expectedRoot", where } }),
            folder_not_shown },
        { "library_open_original",
            ampora::json::write(Value { { "id", notes }, { "action", "open" }, { "expectedRoot", where } }),
            "No default application could open this document." },
    };
    for (const auto& [command, body, expected] : cases) {
        auto reply = m_program->invoke_text(command, body);
        EXPECT_EQ(reply.status, 400) << command;
        EXPECT_EQ(reply.body, expected) << command;
    }
}

}

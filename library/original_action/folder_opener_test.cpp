// Tests of the desktop folder opener with stand-in launchers found through PATH.
#include "library/original_action/folder_opener.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon_lib::library {
namespace {

namespace fs = std::filesystem;

// Puts a launcher script named xdg-open first in PATH for the test's duration.
class FolderOpenerTest : public ::testing::Test {
protected:
    // Checks the desktop folder opener against shell scripts that take the place of xdg-open, so
    // that no real file manager starts. SetUp puts a temporary bin folder ahead of the saved PATH,
    // each test writes its script there, and TearDown puts the saved value back.
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        m_saved_path = path ? path : "";
        fs::create_directories(m_temp.path() / "bin");
        ::setenv("PATH", ((m_temp.path() / "bin").string() + ":" + m_saved_path).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", m_saved_path.c_str(), 1); }

    void launcher(const std::string& body)
    {
        fs::path script = m_temp.path() / "bin" / "xdg-open";
        testing::write_file(script, "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms(0755));
    }

    testing::TempFolder m_temp;
    std::string m_saved_path;
};

TEST_F(FolderOpenerTest, RunsTheLauncherWithTheFolder)
{
    fs::path record = m_temp.path() / "opened";
    // The script writes a bar after each argument, so a path split at its space would show two
    // bars. It then appends the variable set below, which must come out empty because the launcher
    // does not receive it.
    launcher("printf '%s|' \"$@\" > '" + record.string() + "'; printf '%s' \"${AMPORA_SECRET_TEST:-}\" >> '"
        + record.string() + "'");
    ::setenv("AMPORA_SECRET_TEST", "leaked", 1);
    auto opened = DesktopFolderOpener().open("/projects/Gas storage");
    ::unsetenv("AMPORA_SECRET_TEST");
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    EXPECT_EQ(testing::read_file(record), "/projects/Gas storage|");
}

TEST_F(FolderOpenerTest, AFailingLauncherIsReportedInOneSentence)
{
    // One launcher prints several lines and exits with 3, one exits silently with 4, and one is
    // killed by its own signal. All must give the same sentence, with nothing of what was printed.
    for (const char* body :
        { "printf 'gio: no handler\\nkde-open: not found\\nno method available for opening\\n' >&2; exit 3", "exit 4",
            "kill -9 $$" }) {
        launcher(body);
        EXPECT_EQ(DesktopFolderOpener().open("/x").error().message, "The file manager could not show this folder.")
            << body;
    }
}

TEST_F(FolderOpenerTest, AHangingLauncherIsGivenUpOn)
{
    // The script outlasts the limit of 100 ms by far. It finds sleep through the rest of PATH,
    // which SetUp keeps behind the test's folder.
    launcher("sleep 3");
    auto opened = DesktopFolderOpener(std::chrono::milliseconds(100)).open("/x");
    ASSERT_FALSE(opened.has_value());
    EXPECT_TRUE(opened.error().message.starts_with("The file manager launcher did not finish within"));
}

}
}

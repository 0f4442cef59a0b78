// project_cli_status through the running program, with fake agent programs in its home folder and
// a fake login shell.
#include "tests/support/running_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using ampora::testing::RunningProgram;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

TEST(AgentCliStatus, AnswersInstalledAndUsableForWhatTheDeviceHas)
{
    TempFolder temp;
    fs::path shell = temp.path() / "login-shell";
    // The script drops its first argument and runs the second as a command, which is how a shell
    // called with a flag and a command line behaves, without reading the tester's own profile.
    write_program(shell, "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
    RunningProgram program({ { "SHELL", shell.string() }, { "PATH", "/usr/bin:/bin" } });
    fs::path claude = program.home() / ".local/bin/claude";
    // The programs on disk change between calls, so each call sets refresh to have them looked at
    // again.
    auto status = [&](const char* provider) {
        auto reply = program.invoke("project_cli_status", { { "provider", provider }, { "refresh", true } });
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.body;
    };

    EXPECT_EQ(status("claude"), R"({"installed":false,"usable":false})");
    // Installed and usable are separate answers: 2.1.331 is found but refused, 2.1.340 is
    // accepted, so the lowest usable version lies between them.
    write_program(claude, "#!/bin/sh\necho '2.1.331 (Claude Code)'\n");
    EXPECT_EQ(status("claude"), R"({"installed":true,"usable":false})");
    write_program(claude, "#!/bin/sh\necho '2.1.340 (Claude Code)'\n");
    EXPECT_EQ(status("claude"), R"({"installed":true,"usable":true})");
    // The claude program now in place must not count for the other provider.
    EXPECT_EQ(status("codex"), R"({"installed":false,"usable":false})");
    write_program(program.home() / ".local/bin/codex", "#!/bin/sh\necho 'codex-cli 0.173.0'\n");
    EXPECT_EQ(status("codex"), R"({"installed":true,"usable":false})");

    // The refresh key is given here, so the provider's name is the only thing wrong.
    auto unknown = program.invoke("project_cli_status", { { "provider", "gemini" }, { "refresh", true } });
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body,
        "invalid args `provider` for command `project_cli_status`: unknown variant `gemini`, expected `claude` or "
        "`codex`");
    // A missing refresh is an error and gets no default.
    auto no_refresh = program.invoke("project_cli_status", { { "provider", "claude" } });
    EXPECT_EQ(no_refresh.status, 400);
    EXPECT_EQ(no_refresh.body,
        "invalid args `refresh` for command `project_cli_status`: command project_cli_status missing required key "
        "refresh");
}

/*
 * Checks where an agent program is looked for and how the "--version" probe judges it, using
 * temporary folders and shell scripts. Lookup sets up the searched folders, and Probe builds on it
 * with an environment and a time limit. The tests add or rewrite files step by step, so each
 * expectation depends on the ones before it.
 */
#include "agent/project/chat/provider.h"

#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::chat {
namespace {

namespace fs = std::filesystem;
using library::testing::read_file;
using library::testing::TempFolder;
using library::testing::write_program;

struct Lookup : ::testing::Test {
    TempFolder temp;
    fs::path home = temp.path() / "home";
    fs::path brew = temp.path() / "brew";
    fs::path local = temp.path() / "local";
    // Declared last because it copies the three paths above. They are only names until a test
    // creates something there.
    ProgramFolders folders { home, { brew, local } };
};

TEST_F(Lookup, TakesTheFirstRegularFileInOrderElseTheBareName)
{
    EXPECT_EQ(executable(Provider::Codex, folders), fs::path("codex"));

    // A folder of the program's name is no program.
    fs::create_directories(local / "codex");
    EXPECT_EQ(executable(Provider::Codex, folders), fs::path("codex"));

    // A link to a regular file counts.
    write_program(temp.path() / "real-codex", "#!/bin/sh\n");
    fs::create_directories(brew);
    // `brew` stands before `local` in the list, and the home folder, filled next, comes before
    // both.
    fs::create_symlink(temp.path() / "real-codex", brew / "codex");
    EXPECT_EQ(executable(Provider::Codex, folders), brew / "codex");

    write_program(home / ".local/bin/codex", "#!/bin/sh\n");
    EXPECT_EQ(executable(Provider::Codex, folders), home / ".local/bin/codex");
    EXPECT_EQ(executable(Provider::Claude, folders), fs::path("claude"));

    // Without a home folder only the fixed folders are looked in.
    folders.home.reset();
    EXPECT_EQ(executable(Provider::Codex, folders), brew / "codex");
}

struct Probe : Lookup {
    fs::path program = home / ".local/bin/claude";
    fs::path seen = temp.path() / "seen-environment";

    ProbeSettings settings(std::chrono::milliseconds limit = std::chrono::seconds(8))
    {
        ProbeSettings made;
        made.folders = folders;
        made.environment
            = { { "HOME", home.string() }, { "PATH", "/usr/bin:/bin" }, { "UNRELATED_TOKEN", "canary-token" } };
        made.limit = limit;
        return made;
    }
};

TEST_F(Probe, AnswersWhetherVersionSucceedsWithTheOneShotEnvironment)
{
    // No script exists yet, so the bare name is sought on PATH and the probe answers false without
    // starting anything.
    EXPECT_FALSE(ampora::runtime::block_on(cli_available(Provider::Claude, settings())));

    // Exits with 9 unless the first argument is "--version", so success also proves which argument
    // was passed.
    write_program(
        program, "#!/bin/sh\n[ \"$1\" = --version ] || exit 9\nenv > '" + seen.string() + "'\necho 2.1.400\n");
    EXPECT_TRUE(ampora::runtime::block_on(cli_available(Provider::Claude, settings())));
    auto environment = read_file(seen);
    EXPECT_NE(environment.find("PATH=/usr/bin:/bin"), std::string::npos);
    EXPECT_EQ(environment.find("canary-token"), std::string::npos) << environment;

    write_program(program, "#!/bin/sh\nexit 1\n");
    EXPECT_FALSE(ampora::runtime::block_on(cli_available(Provider::Claude, settings())));

    // exec makes the sleep replace the shell, leaving a single process to end. The limit is 300 ms
    // and the sleep 30 seconds, so finishing within 20 seconds shows that the limit ended it.
    write_program(program, "#!/bin/sh\nexec sleep 30\n");
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ampora::runtime::block_on(cli_available(Provider::Claude, settings(std::chrono::milliseconds(300)))));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}
}

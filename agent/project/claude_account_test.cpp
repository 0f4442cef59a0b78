/*
 * Runs claude_account against a shell script that takes the place of the real program. The fixture
 * builds a private home folder, a login shell and a host whose environment is fixed. A test first
 * calls claude_doing to write the script, then ask to run the check to its end. The script leaves
 * its environment in a file, which lets a test see what the child was given.
 */
#include "agent/project/claude_account.h"

#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::project {
namespace {

namespace fs = std::filesystem;
using library::testing::read_file;
using library::testing::TempFolder;
using library::testing::write_program;

struct ClaudeAccount : ::testing::Test {
    // Declared first because home and seen are built from its path, and members are initialised in
    // order of declaration.
    TempFolder temp;
    fs::path home = temp.path() / "home";
    fs::path seen = temp.path() / "seen-environment";
    std::shared_ptr<pellam_agent::AgentHost> host;

    void SetUp() override
    {
        fs::path shell = temp.path() / "login-shell";
        // Drops its first argument and runs the second as a command, so calling it with -c and
        // 'env' runs env.
        write_program(shell, "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
        auto settings = std::make_shared<pellam_agent::HostSettings>();
        // UNRELATED_TOKEN is here only so that a test can check that it does not reach the child.
        settings->environment
            = { "HOME=" + home.string(), "PATH=/usr/bin:/bin", "SHELL=" + shell.string(), "UNRELATED_TOKEN=canary" };
        pellam_agent::discover::Settings discovery;
        discovery.environment = pellam_agent::process::entries_or_host(settings->environment);
        discovery.fixed_dirs = {};
        host = pellam_agent::AgentHost::create(temp.path() / "data", {}, settings, discovery);
    }

    // The version answer exits before env runs, so the recorded environment is that of the status
    // call.
    void claude_doing(const std::string& body)
    {
        write_program(home / ".local/bin/claude",
            "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '2.1.340 (Claude Code)'; exit 0; fi\nenv > '"
                + seen.string() + "'\n" + body);
    }

    ampora::Result<std::optional<bool>> ask(ClaudeAccountSettings settings = {})
    {
        return ampora::runtime::block_on(claude_account(*host, settings));
    }
};

TEST_F(ClaudeAccount, RunsWithTheOneShotEnvironmentAndTheDiscoveredPath)
{
    claude_doing("echo '{\"loggedIn\":true}'\n");
    auto answer = ask();
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, std::optional<bool>(true));
    auto environment = read_file(seen);
    EXPECT_NE(environment.find("PATH="), std::string::npos);
    EXPECT_EQ(environment.find("canary"), std::string::npos) << environment;
}

TEST_F(ClaudeAccount, TooMuchOutputOrAHangEndsWithASentence)
{
    // 100000 bytes pass the 4096 limit at once, while the sleep would outlast the default time
    // limit. The overflow must therefore end the check by itself.
    claude_doing("head -c 100000 /dev/zero\nsleep 300\n");
    ClaudeAccountSettings small;
    small.output_limit = 4096;
    EXPECT_EQ(ask(small).error().message, "Claude sign-in check wrote more than 16 MiB.");

    // The background sleep is a second process in the script, and wait keeps the shell alive
    // beyond the 300 ms limit.
    claude_doing("sleep 300 &\nwait\n");
    ClaudeAccountSettings quick;
    quick.limit = std::chrono::milliseconds(300);
    EXPECT_EQ(ask(quick).error().message, "Claude sign-in check timed out");
}

}
}

// One-shot chats, the availability probe and the Claude sign-in check through the running program,
// with stand-in agent programs in its home folder and a stand-in login shell.
#include "tests/support/running_program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using ampora::testing::RunningProgram;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

namespace {

struct ChatProgram : ::testing::Test {
    TempFolder temp;
    fs::path shell = [this] {
        fs::path path = temp.path() / "login-shell";
        write_program(path, "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
        return path;
    }();
    RunningProgram program { { { "SHELL", shell.string() }, { "PATH", "/usr/bin:/bin" } } };
    fs::path codex = program.home() / ".local/bin/codex";
    fs::path claude = program.home() / ".local/bin/claude";
};

TEST_F(ChatProgram, ChatTurnAnswersCodexAndAStopEndsAHangingTurn)
{
    write_program(codex,
        "#!/bin/sh\nprompt=$(cat)\nwhile [ \"$1\" != -o ]; do shift; done\nprintf 'You said: %s' \"$prompt\" > "
        "\"$2\"\n");
    auto reply = program.invoke("chat_turn", { { "provider", "codex" }, { "prompt", "Hello there" } });
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, R"("You said: Hello there")");

    write_program(codex, "#!/bin/sh\nsleep 300 &\nwait\n");
    std::string id = "0b9d6c1e-5f43-4a5e-9d8c-2c1f0e7a6b31";
    auto pending = std::async(std::launch::async, [&] {
        return program.invoke("chat_turn", { { "provider", "codex" }, { "prompt", "Hang" }, { "turnId", id } });
    });
    // Upper case names the same turn.
    std::string upper = "0B9D6C1E-5F43-4A5E-9D8C-2C1F0E7A6B31";
    bool stopped = false;
    for (int attempt = 0; attempt < 1500 && !stopped; ++attempt) {
        stopped = program.invoke("stop_chat_turn", { { "turnId", upper } }).body == "true";
        if (!stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(stopped);
    auto ended = pending.get();
    EXPECT_EQ(ended.status, 400) << ended.body;
    EXPECT_EQ(ended.body, "Turn stopped.");
    EXPECT_EQ(program.invoke("stop_chat_turn", { { "turnId", id } }).body, "false");

    auto bad = program.invoke("chat_turn", { { "provider", "codex" }, { "prompt", "  " } });
    EXPECT_EQ(bad.body, "The conversation is empty or exceeds the local runner\u2019s context limit.");
}

TEST_F(ChatProgram, CliAvailableRunsTheVersionProbe)
{
    auto available = [&](const char* provider) {
        return program.invoke("cli_available", { { "provider", provider } }).body;
    };
    EXPECT_EQ(available("claude"), "false");
    write_program(claude, "#!/bin/sh\necho '2.1.340 (Claude Code)'\n");
    EXPECT_EQ(available("claude"), "true");
    write_program(codex, "#!/bin/sh\nexit 1\n");
    EXPECT_EQ(available("codex"), "false");
    EXPECT_EQ(program.invoke("cli_available", { { "provider", "gemini" } }).status, 400);
}

TEST_F(ChatProgram, ClaudeAccountAsksAuthStatus)
{
    auto account = [&] { return program.invoke("project_claude_account"); };
    auto answer = account();
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, "null");

    auto claude_saying = [&](const std::string& status) {
        write_program(claude,
            "#!/bin/sh\nif [ \"$1\" = --version ]; then echo '2.1.340 (Claude Code)'; exit 0; fi\n"
            "[ \"$*\" = 'auth status --json' ] || exit 7\n"
                + status);
    };
    claude_saying("echo '{\"loggedIn\":true,\"authMethod\":\"claude.ai\"}'\n");
    EXPECT_EQ(account().body, "true");
    claude_saying("echo '{\"loggedIn\":false}'\nexit 1\n");
    EXPECT_EQ(account().body, "false");
    claude_saying("echo 'Logged in'\n");
    answer = account();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "Claude sign-in status unavailable");
    claude_saying("echo '{\"loggedIn\":\"yes\"}'\n");
    EXPECT_EQ(account().body, "Claude sign-in status unavailable");
    claude_saying("sleep 300 &\nwait\n");
    answer = account();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "Claude sign-in check timed out");
}

}

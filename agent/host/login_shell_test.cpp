// Tests of the login-shell probe: which shell, the script and reading its answer.
#include "agent/programs/login_shell.h"

#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using namespace pellam_agent::discover;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_program;

TEST(LoginShell, TakesAnAbsoluteShellElseTheAccountsElseTheLastResort)
{
    struct Case {
        std::optional<std::string> shell_variable;
        std::optional<std::string> account_shell;
        std::string used;
    };
    const Case cases[] = {
        { "/usr/bin/fish", "/bin/bash", "/usr/bin/fish" },
        { "zsh", "/bin/bash", "/bin/bash" },
        { "", "/bin/bash", "/bin/bash" },
        { std::nullopt, "/bin/bash", "/bin/bash" },
        { "/bin/\xff", "/bin/bash", "/bin/bash" },
        { std::nullopt, std::nullopt, "/bin/sh" },
        { "zsh", "bash", "/bin/sh" },
    };
    for (auto& c : cases) {
        Settings settings;
        if (c.shell_variable)
            settings.environment = { { "SHELL", *c.shell_variable } };
        settings.account_shell = c.account_shell;
        EXPECT_EQ(login_shell(settings), c.used) << c.shell_variable.value_or("(unset)");
    }
}

TEST(LoginShell, TheScriptPrintsABlankLineAndTheTwoMarkers)
{
    EXPECT_EQ(login_shell_script(Harness::Codex),
        R"x(printf '\n__PELLAM_CLI__%s\n' "$(command -v codex 2>/dev/null)"; printf '__PELLAM_PATH__%s\n' "$PATH")x");
}

TEST(LoginShell, ReadsTheLastMarkerOfEachKind)
{
    TempFolder temp;
    auto program = temp.path() / "claude";
    write_program(program, "#!/bin/sh\n");
    std::string cli = "__PELLAM_CLI__";
    struct Case {
        std::string printed;
        std::optional<std::filesystem::path> path;
        std::optional<std::string> path_env;
    };
    const Case cases[] = {
        { "welcome, no line end\n" + cli + program.string() + "\n__PELLAM_PATH__/a:/b\n", program, "/a:/b" },
        { "\r\n" + cli + " " + program.string() + " \r\n__PELLAM_PATH__/a\r\n__PELLAM_PATH__ /c \r\n", program, "/c" },
        { cli + "alias claude='npx claude'\n__PELLAM_PATH__\n", std::nullopt, std::nullopt },
        { cli + "\n" + cli + "claude\n" + cli + (temp.path() / "missing").string() + "\n", std::nullopt, std::nullopt },
        { "motd\n", std::nullopt, std::nullopt },
        { cli + program.string() + "\n__PELLAM_PATH__/p\xff", program, "/p\uFFFD" },
    };
    for (auto& c : cases) {
        ShellAnswer answer = read_shell_answer(c.printed);
        EXPECT_EQ(answer.path, c.path) << c.printed;
        EXPECT_EQ(answer.path_env, c.path_env) << c.printed;
    }
}

TEST(LoginShell, AnswersNothingFromAShellThatIsLateOrMissing)
{
    TempFolder temp;
    write_program(temp.path() / "slow-shell", "#!/bin/sh\nexec sleep 30\n");
    write_program(temp.path() / "fake-shell", "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
    write_program(temp.path() / "bin/claude", "#!/bin/sh\n");
    for (std::string shell : { "slow-shell", "missing-shell", "fake-shell" }) {
        Settings settings;
        settings.environment = { { "SHELL", (temp.path() / shell).string() },
            { "PATH", (temp.path() / "bin").string() + ":/usr/bin:/bin" } };
        settings.shell_limit = std::chrono::milliseconds(300);
        auto started = std::chrono::steady_clock::now();
        ShellAnswer answer = ampora::runtime::block_on(ask_login_shell(settings, Harness::Claude));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        if (shell == "fake-shell") {
            EXPECT_EQ(answer.path, temp.path() / "bin/claude");
            EXPECT_EQ(answer.path_env, (temp.path() / "bin").string() + ":/usr/bin:/bin");
        } else {
            EXPECT_FALSE(answer.path || answer.path_env) << shell;
        }
    }
}

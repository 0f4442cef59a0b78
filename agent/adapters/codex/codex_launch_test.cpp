// Tests of the Codex home, argument list, commit identity and version check.
#include "agent/adapters/codex/codex_launch.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pellam_agent;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

TEST(CodexLaunch, ArgumentsWithoutAnEndpointAreTheFixedList)
{
    auto arguments = codex::command_args(std::nullopt);
    ASSERT_EQ(arguments.size(), 89u);
    EXPECT_EQ(arguments[0], "app-server");
    EXPECT_EQ(arguments[1], "--disable");
    EXPECT_EQ(arguments[2], "hooks");
    EXPECT_EQ(arguments[58], "workspace_dependencies");
    EXPECT_EQ(arguments[59], "-c");
    EXPECT_EQ(arguments[60], R"(web_search="disabled")");
    EXPECT_EQ(arguments[70], R"(shell_environment_policy.exclude=["PELLAM_MCP_TOKEN"])");
    EXPECT_EQ(arguments[86], R"(shell_environment_policy.set.PATH="/usr/bin:/bin:/usr/sbin:/sbin")");
    EXPECT_EQ(arguments[88], "features.multi_agent_v2.max_concurrent_threads_per_session=1");
}

TEST(CodexLaunch, AnEndpointAddsThreeSettingsWithTheAddressMadeSafeForToml)
{
    auto arguments = codex::command_args("http://127.0.0.1:4100/mcp/\"r\\un \xc3\xa9\x7f\x01");
    ASSERT_EQ(arguments.size(), 95u);
    EXPECT_EQ(arguments[89], "-c");
    EXPECT_EQ(arguments[90], "mcp_servers.pellam.url=\"http://127.0.0.1:4100/mcp/run \xc3\xa9\"");
    EXPECT_EQ(arguments[92], R"(mcp_servers.pellam.bearer_token_env_var="PELLAM_MCP_TOKEN")");
    EXPECT_EQ(arguments[94], "mcp_servers.pellam.tool_timeout_sec=604800");

    auto key = codex::api_key_args("https://api.example.test/v1");
    EXPECT_EQ(key,
        (std::vector<std::string> { "-c", R"(cli_auth_credentials_store="ephemeral")", "-c",
            R"(model_provider="openai")", "-c", R"(openai_base_url="https://api.example.test/v1")" }));
}

TEST(CodexLaunch, PreparingTheHomeRemovesFoldersAndLinksButNotLinkTargets)
{
    TempFolder temp;
    auto codex_home = codex::home(temp.path() / "data");
    EXPECT_EQ(codex_home, temp.path() / "data/agent/codex-home");
    write_file(codex_home / "config.toml/inner/file", "x");
    write_file(temp.path() / "kept.md", "mine");
    fs::create_symlink(temp.path() / "kept.md", codex_home / "AGENTS.md");
    write_file(codex_home / "rules", "rule");
    write_file(codex_home / "auth.json", "stays");

    auto prepared = codex::make_home(codex_home);
    ASSERT_TRUE(prepared) << prepared.error().message;
    EXPECT_EQ(*prepared, codex_home / "home");
    struct stat status { };
    ASSERT_EQ(::stat(prepared->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(codex_home.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    for (const char* gone : { "config.toml", "AGENTS.md", "rules" })
        EXPECT_FALSE(fs::exists(fs::symlink_status(codex_home / gone))) << gone;
    EXPECT_EQ(read_file(temp.path() / "kept.md"), "mine");
    EXPECT_EQ(read_file(codex_home / "auth.json"), "stays");
}

TEST(CodexLaunch, GitIsFoundOnlyInAbsoluteEntriesAsARegularFile)
{
    TempFolder temp;
    write_file(temp.path() / "plain/git", "not even executable");
    fs::create_directories(temp.path() / "folder/git");
    std::string path = "relative:" + (temp.path() / "folder").string() + "::" + (temp.path() / "plain").string();
    EXPECT_EQ(codex::find_git(path), temp.path() / "plain/git");
    EXPECT_EQ(codex::find_git("relative:" + (temp.path() / "folder").string()), std::nullopt);
}

TEST(CodexLaunch, AGlobalGitValueIsTrimmedAndRefusedWhenSlowBrokenOrOverLines)
{
    TempFolder temp;
    struct Case {
        const char* script;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        { "printf '  Ada Lovelace\\n'", "Ada Lovelace" },
        { "printf 'Ada\\nLovelace\\n'", std::nullopt },
        { "printf 'Ada\\377\\n'", std::nullopt },
        { "printf '   \\n'", std::nullopt },
        { "printf 'Ada\\n'; exit 1", std::nullopt },
        { "sleep 5; printf 'Ada\\n'", std::nullopt },
    };
    auto git = temp.path() / "git";
    for (const auto& test : cases) {
        write_program(git, std::string("#!/bin/sh\n") + test.script + "\n");
        EXPECT_EQ(codex::git_global_value(git, "user.name", {}, std::chrono::milliseconds(1500)), test.value)
            << test.script;
    }
    write_program(git, "#!/bin/sh\nprintf '%s|%s|%s' \"$*\" \"$HOME\" \"${LANG-unset}\"\n");
    EXPECT_EQ(
        codex::git_global_value(git, "user.email", { { "HOME", "/h" } }), "config --global --get user.email|/h|unset");
}

TEST(CodexLaunch, TheIdentityComesFromTheGlobalGitSettings)
{
    if (!fs::is_regular_file("/usr/bin/git"))
        GTEST_SKIP() << "no git on this machine";
    TempFolder temp;
    auto settings = temp.path() / "gitconfig";
    write_file(settings, "[user]\n\tname = Ada Lovelace\n\temail = ada@example.test\n");
    auto variables = codex::read_git_identity(
        "/usr/bin:/bin", { { "HOME", temp.path().string() }, { "GIT_CONFIG_GLOBAL", settings.string() } });
    EXPECT_EQ(variables,
        (process::EnvList { { "GIT_AUTHOR_NAME", "Ada Lovelace" }, { "GIT_COMMITTER_NAME", "Ada Lovelace" },
            { "GIT_AUTHOR_EMAIL", "ada@example.test" }, { "GIT_COMMITTER_EMAIL", "ada@example.test" } }));
    EXPECT_EQ(codex::git_identity_env(std::nullopt, "a@b"),
        (process::EnvList { { "GIT_AUTHOR_EMAIL", "a@b" }, { "GIT_COMMITTER_EMAIL", "a@b" } }));
    EXPECT_TRUE(codex::read_git_identity("relative", {}).empty());
}

TEST(CodexLaunch, TheVersionComesFromTheUserAgentsFirstWord)
{
    using ampora::json::Value;
    auto agent = [](const char* text) { return Value { { "userAgent", text } }; };
    EXPECT_EQ(codex::user_agent_version(agent("pellam-test/0.172.4 (Linux; x86_64)")), "0.172.4");
    EXPECT_EQ(codex::version_problem(agent("pellam-test/0.172.4 (Linux; x86_64)")), std::nullopt);
    EXPECT_EQ(codex::user_agent_version(agent("codex/0.172.3/extra")), "0.172.3");
    EXPECT_EQ(codex::version_problem(agent("codex-cli/0.171.9 (Linux)")),
        "This agent needs Codex 0.172. This device has Codex 0.171.9. Install Codex 0.172 with npm install -g "
        "@openai/codex@0.172.");
    EXPECT_EQ(codex::version_problem(agent("codex/0.173.0")),
        "This agent needs Codex 0.172. This device has Codex 0.173.0. Install Codex 0.172 with npm install -g "
        "@openai/codex@0.172.");
    EXPECT_EQ(codex::version_problem(agent("no-slash-here 0.172.1")),
        "Could not read the Codex version (\"\"). This agent needs Codex 0.172.");
    EXPECT_EQ(
        codex::version_problem(Value(5)), "Could not read the Codex version (\"\"). This agent needs Codex 0.172.");
}

#include "agent/adapters/claude/launch.h"

#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellam_agent::claude {

namespace {

namespace json = ampora::json;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

constexpr std::string_view plain_settings
    = R"json({"autoDreamEnabled":false,"autoMemoryEnabled":false,"disableAllHooks":true,"permissions":{"ask":["Bash","WebFetch","WebSearch","Edit","Write","MultiEdit","NotebookEdit","Read","Grep","Glob"],"deny":["Edit(./.pellam/**)","Write(./.pellam/**)","MultiEdit(./.pellam/**)","NotebookEdit(./.pellam/**)"]}})json";

using ScopedEnv = quillon_lib::testing::ScopedVariable;

}

TEST(ClaudeSettings, PlainAndSandboxedDocuments)
{
    EXPECT_EQ(settings_document(std::nullopt, {}, json::Value::object()), plain_settings);
    EXPECT_EQ(settings_document(
                  std::filesystem::path("/w/p"), { "/w/p/.codex", "/w/p/sub/.git/hooks" }, json::Value::object()),
        R"json({"autoDreamEnabled":false,"autoMemoryEnabled":false,"disableAllHooks":true,"permissions":{"ask":["WebFetch","WebSearch","Edit","Write","MultiEdit","NotebookEdit","Read","Grep","Glob"],"blockReadsOutsideWorkingDirectories":true,"deny":["Edit(./.pellam/**)","Write(./.pellam/**)","MultiEdit(./.pellam/**)","NotebookEdit(./.pellam/**)"]},)json"
        R"("sandbox":{"allowUnsandboxedCommands":false,"autoAllowBashIfSandboxed":true,"enabled":true,"excludedCommands":[],"failIfUnavailable":true,"filesystem":{"denyRead":["/w/p/.pellam"],"denyWrite":["/w/p/.pellam","/w/p/.codex","/w/p/sub/.git/hooks"]},"network":{"allowAllUnixSockets":false,"allowLocalBinding":false,"allowedDomains":[]}}})");
    auto with_helper = settings_document(
        std::nullopt, {}, json::Value { { "apiKeyHelper", "/bin/key" }, { "disableAllHooks", false } });
    EXPECT_NE(with_helper.find(R"("apiKeyHelper":"/bin/key","autoDreamEnabled")"), std::string::npos) << with_helper;
    EXPECT_NE(with_helper.find(R"("disableAllHooks":true)"), std::string::npos);
}

TEST(ClaudeArguments, GoldenArgumentList)
{
    ClaudeLaunch launch;
    launch.session = { run::SessionMode::New, "5f0c6a52-0d8e-4b7e-9a51-3c2f1f6f1d10" };
    launch.mcp_config_path = "/data/agent/mcp/r1.json";
    launch.system_prompt = "Be brief.";
    launch.model = "  claude-x  ";
    launch.effort = "high";
    std::vector<std::string> expected { "-p", "--verbose", "--input-format", "stream-json", "--output-format",
        "stream-json", "--include-partial-messages", "--permission-mode", "manual", "--permission-prompt-tool", "stdio",
        "--strict-mcp-config", "--setting-sources=", "--tools", "Read,Grep,Glob,Edit,Write,Bash,WebSearch,WebFetch",
        "--settings", std::string(plain_settings), "--mcp-config", "/data/agent/mcp/r1.json", "--append-system-prompt",
        "Be brief.", "--session-id=5f0c6a52-0d8e-4b7e-9a51-3c2f1f6f1d10", "--model=claude-x", "--effort=high" };
    EXPECT_EQ(command_args(launch), expected);

    launch.session.mode = run::SessionMode::Resume;
    launch.system_prompt.clear();
    launch.model = " \t";
    launch.effort = "High";
    auto args = command_args(launch);
    EXPECT_EQ(args.size(), 20u);
    EXPECT_EQ(args.back(), "--resume=5f0c6a52-0d8e-4b7e-9a51-3c2f1f6f1d10");
    EXPECT_EQ(std::ranges::count(args, std::string("--append-system-prompt")), 0);
}

TEST(ClaudeArguments, EndpointConfiguration)
{
    EXPECT_EQ(json::write(mcp_config("http://127.0.0.1:4100/mcp/r1", "ab12")),
        R"({"mcpServers":{"pellam":{"headers":{"Authorization":"Bearer ab12"},"type":"http","url":"http://127.0.0.1:4100/mcp/r1"}}})");
}

TEST(ClaudeSettingsFile, PathFollowsAnAbsoluteConfigFolderOnly)
{
    ScopedEnv home("HOME", "/home/ann");
    {
        ScopedEnv config("CLAUDE_CONFIG_DIR", "/etc/claude-ann");
        EXPECT_EQ(user_settings_path(), std::filesystem::path("/etc/claude-ann/settings.json"));
    }
    {
        ScopedEnv config("CLAUDE_CONFIG_DIR", "relative/claude");
        EXPECT_EQ(user_settings_path(), std::filesystem::path("/home/ann/.claude/settings.json"));
    }
    ScopedEnv config("CLAUDE_CONFIG_DIR", std::nullopt);
    EXPECT_EQ(user_settings_path(), std::filesystem::path("/home/ann/.claude/settings.json"));
    ScopedEnv no_home("HOME", "");
    EXPECT_FALSE(user_settings_path());
}

TEST(ClaudeSettingsFile, CarriesOverSignInKeysAndProviderVariables)
{
    TempFolder folder;
    auto path = folder.path() / "settings.json";
    write_file(path,
        R"({"apiKeyHelper":"/bin/key","awsAuthRefresh":7,"forceLoginOrgUUID":["a","b"],"theme":"dark",)"
        R"("env":{"ANTHROPIC_API_KEY":"sk-1","PATH":"/evil","VERTEX_REGION_":"x","VERTEX_REGION_claude":"eu","AWS_REGION":5}})");
    EXPECT_EQ(json::write(user_auth_settings(path)),
        R"({"apiKeyHelper":"/bin/key","forceLoginOrgUUID":["a","b"],"env":{"ANTHROPIC_API_KEY":"sk-1","VERTEX_REGION_claude":"eu"}})");
    write_file(path, R"({"forceLoginOrgUUID":["a",1],"env":{"PATH":"/x"}})");
    EXPECT_EQ(user_auth_settings(path), json::Value::object());
    for (std::string_view text : { "[1,2]", "not json", "" }) {
        write_file(path, text);
        EXPECT_EQ(user_auth_settings(path), json::Value::object()) << text;
    }
    EXPECT_EQ(user_auth_settings(folder.path() / "missing.json"), json::Value::object());
    EXPECT_EQ(user_auth_settings(std::nullopt), json::Value::object());
}

}

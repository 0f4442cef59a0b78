// Tests of agent children's environments and the key hand-over.
#include "agent/programs/child_env.h"

#include "platform/process/child.h"

#include <gtest/gtest.h>

#include <set>

// Inside the namespace rather than under a using-directive: the unity build sets other tests'
// files beside this one.
namespace pellam_agent::process {
namespace {

const EnvList host_with_everything = {
    { "HOME", "/home/ada" },
    { "PATH", "/host/bin" },
    { "OPENAI_API_KEY", "sk-openai" },
    { "ANTHROPIC_API_KEY", "sk-ant" },
    { "https_proxy", "http://lower" },
    { "HTTPS_PROXY", "http://upper" },
    { "Https_Proxy", "http://mixed" },
    { "VERTEX_REGION_claude-sonnet", "europe-west1" },
    { "VERTEX_REGION_", "bare" },
    { "CLAUDE_CODE_DISABLE_AUTO_MEMORY", "0" },
    { "CODEX_HOME", "" },
    { "SSLKEYLOGFILE", "/tmp/keys" },
};

std::set<std::string> names_of(const EnvList& list)
{
    std::set<std::string> names;
    for (auto& [name, value] : list)
        names.insert(name);
    return names;
}

}

TEST(ChildEnv, CodexKeepsOnlyTheBaseVariablesAndTheGivenPath)
{
    EXPECT_EQ(child_env(Harness::Codex, "/found/bin", host_with_everything),
        (EnvList { { "HOME", "/home/ada" }, { "https_proxy", "http://lower" }, { "HTTPS_PROXY", "http://upper" },
            { "PATH", "/found/bin" } }));
}

TEST(ChildEnv, ClaudeCodeAlsoKeepsProviderVariablesAndGetsItsFixedSettings)
{
    EnvList list = child_env(Harness::Claude, "/found/bin", host_with_everything);
    EnvList expected = { { "HOME", "/home/ada" }, { "ANTHROPIC_API_KEY", "sk-ant" }, { "https_proxy", "http://lower" },
        { "HTTPS_PROXY", "http://upper" }, { "VERTEX_REGION_claude-sonnet", "europe-west1" }, { "PATH", "/found/bin" },
        { "DISABLE_AUTOUPDATER", "1" }, { "MCP_TOOL_TIMEOUT", "604800000" }, { "CLAUDE_CODE_DISABLE_AUTO_MEMORY", "1" },
        { "CLAUDE_CODE_DISABLE_ORG_MEMORY", "1" }, { "CLAUDE_CODE_DISABLE_CLAUDE_MDS", "1" },
        { "CLAUDE_CODE_DISABLE_FILE_CHECKPOINTING", "1" }, { "CLAUDE_CODE_DISABLE_FILE_MENTIONS", "1" } };
    EXPECT_EQ(list, expected);
}

TEST(ChildEnv, ProviderVariablesAreTheTableAndTheVertexRegions)
{
    EXPECT_EQ(std::set<std::string_view>(provider_variables.begin(), provider_variables.end()).size(), 111u);
    EXPECT_EQ(provider_variables.front(), "CLAUDE_CONFIG_DIR");
    EXPECT_EQ(provider_variables.back(), "CLAUDE_CODE_GATEWAY_TOKEN");
    struct Case {
        std::string_view name;
        bool passes;
    };
    const Case cases[] = {
        { "AWS_REGION", true },
        { "AZURE_PASSWORD", true },
        { "VERTEX_REGION_x", true },
        { "VERTEX_REGION_", false },
        { "aws_region", false },
        { "OPENAI_API_KEY", false },
        { "ANTHROPIC_API_KEY_EXTRA", false },
    };
    for (auto& c : cases)
        EXPECT_EQ(is_provider_variable(c.name), c.passes) << c.name;
}

TEST(ChildEnv, OneShotCodexCommandsGetThePassThroughVariablesAsTheyAre)
{
    Command command("/usr/bin/codex");
    command.set_env("LEFT_OVER", "x");
    configure_text_cli(command, Harness::Codex, host_with_everything);
    EXPECT_EQ(command.environment(),
        (EnvList { { "HOME", "/home/ada" }, { "https_proxy", "http://lower" }, { "HTTPS_PROXY", "http://upper" },
            { "PATH", "/host/bin" }, { "CODEX_HOME", "" }, { "OPENAI_API_KEY", "sk-openai" } }));

    Command claude("/usr/bin/claude");
    configure_text_cli(claude, Harness::Claude, {});
    EXPECT_EQ(claude.env("PATH"), "");
    EXPECT_FALSE(claude.env("OPENAI_API_KEY"));
}

TEST(ChildEnv, TheKeyReachesTheChildOnlyThroughItsDescriptor)
{
    const std::string canary = "sk-ant-canary-7f3a9c";
    Command command("/bin/sh",
        { "-c", "cat <&\"$CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR\"; echo ---; env; tr '\\0' ' ' </proc/$$/cmdline" });
    command.apply_env(child_env(Harness::Claude, "/usr/bin:/bin",
        { { "ANTHROPIC_AUTH_TOKEN", "host-token" }, { "AWS_PROFILE", "p" }, { "VERTEX_REGION_x", "r" } }));
    ASSERT_TRUE(use_anthropic_key(command, canary));

    std::set<std::string> names = names_of(command.environment());
    for (std::string_view name : provider_variables)
        EXPECT_FALSE(names.contains(std::string(name))) << name;
    EXPECT_TRUE(names.contains("VERTEX_REGION_x"));
    EXPECT_EQ(command.env("CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR"), "3");
    EXPECT_EQ(command.env("CLAUDE_CODE_PROVIDER_MANAGED_BY_HOST"), "1");

    // A child started alongside without the command's descriptors gets nothing.
    auto alongside
        = ampora::process::spawn(Command("/bin/sh", { "-c", "cat <&3" }).launch(ampora::process::Output::Collect));
    auto child = ampora::process::spawn(command.launch(ampora::process::Output::Collect));
    ASSERT_TRUE(child && alongside);
    ASSERT_TRUE(child->wait_for(std::chrono::seconds(5)).has_value());
    ASSERT_TRUE(alongside->wait_for(std::chrono::seconds(5)).has_value());
    EXPECT_EQ(alongside->output(), "");
    const std::string& seen = child->output();
    ASSERT_TRUE(seen.starts_with(canary + "\n---\n")) << seen;
    EXPECT_EQ(seen.find(canary, canary.size()), std::string::npos) << seen;
    EXPECT_EQ(seen.find("host-token"), std::string::npos);
}

TEST(ChildEnv, SettingsEnvironmentSelectionKeepsProviderTexts)
{
    auto selected = settings_env_selection(ampora::json::Value::parse(
        R"({"ZED":"z","AWS_REGION":7,"ANTHROPIC_BASE_URL":"https://gateway","VERTEX_REGION_b":"x","AWS_PROFILE":null})"));
    EXPECT_EQ(selected,
        (std::map<std::string, std::string> {
            { "ANTHROPIC_BASE_URL", "https://gateway" }, { "VERTEX_REGION_b", "x" } }));
    EXPECT_TRUE(settings_env_selection(ampora::json::Value::array()).empty());
}

}

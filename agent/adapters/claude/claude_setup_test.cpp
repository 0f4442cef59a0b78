#include "agent/adapters/claude/claude_setup.h"

#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace pellam_agent::claude {

namespace {

using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;

struct Plan {
    TempFolder folder;
    quillon_lib::testing::ScopedVariable config { "CLAUDE_CONFIG_DIR", folder.path().string() };
    run::TurnSpec spec;
    FoundProgram program { "/usr/bin/claude", "/usr/bin:/bin", std::nullopt };
    std::string token = std::string(64, 'a');
    std::optional<std::string> endpoint;
    std::filesystem::path config_path = folder.path() / "mcp" / "r1.json";
    std::filesystem::path codex_home = folder.path() / "codex-home";
    process::EnvList host { { "HOME", "/home/ann" }, { "AWS_PROFILE", "work" }, { "SECRET_THING", "x" } };

    Plan()
    {
        spec.run_id = "r1";
        spec.working_folder = "/home/ann/project";
        spec.session = { run::SessionMode::New, "5f0c6a52-0d8e-4b7e-9a51-3c2f1f6f1d10" };
        spec.prompt = "Hi";
        write_file(folder.path() / "settings.json",
            R"({"apiKeyHelper":"/bin/key","env":{"ANTHROPIC_BASE_URL":"https://gw.example","PATH":"/evil"}})");
    }

    ProgramPlan make(std::optional<std::string> key)
    {
        LaunchContext context { spec, key, program, token, endpoint, config_path, codex_home, host };
        auto plan = claude_plan(context);
        EXPECT_TRUE(plan.has_value());
        return std::move(*plan);
    }
};

bool has(const std::vector<std::string>& list, std::string_view entry)
{
    return std::ranges::find(list, entry) != list.end();
}

std::string settings_argument(const ProgramPlan& plan)
{
    auto at = std::ranges::find(plan.arguments, std::string("--settings"));
    return at == plan.arguments.end() ? std::string() : *(at + 1);
}

}

TEST(ClaudePlan, WithoutAKeyCarriesTheSignInSettingsAndTheirProviderVariables)
{
    Plan setup;
    auto plan = setup.make(std::nullopt);
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.files[0].bytes, R"({"mcpServers":{}})");
    auto settings = settings_argument(plan);
    EXPECT_NE(settings.find(R"("apiKeyHelper":"/bin/key")"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("env"), std::string::npos) << settings;
    EXPECT_TRUE(has(plan.environment, "ANTHROPIC_BASE_URL=https://gw.example"));
    EXPECT_TRUE(has(plan.environment, "AWS_PROFILE=work"));
    EXPECT_TRUE(has(plan.environment, "PATH=/usr/bin:/bin"));
    EXPECT_TRUE(has(plan.environment, "DISABLE_AUTOUPDATER=1"));
    EXPECT_FALSE(has(plan.environment, "SECRET_THING=x"));
    EXPECT_TRUE(plan.handed.empty());
    EXPECT_EQ(plan.opening_lines.size(), 2u);
    EXPECT_TRUE(plan.interrupt_line.has_value());
}

TEST(ClaudePlan, WithAKeyReadsNoSettingsAndHandsTheKeyOver)
{
    Plan setup;
    setup.endpoint = "http://127.0.0.1:4100/mcp/r1";
    setup.spec.access = run::AccessMode::Bash;
    auto plan = setup.make("sk-ant-test-key");
    EXPECT_EQ(plan.files[0].bytes,
        R"({"mcpServers":{"pellam":{"headers":{"Authorization":"Bearer )" + setup.token
            + R"("},"type":"http","url":"http://127.0.0.1:4100/mcp/r1"}}})");
    auto settings = settings_argument(plan);
    EXPECT_EQ(settings.find("apiKeyHelper"), std::string::npos);
    // The programs' settings a project does not hold yet are blocked where they would be made.
    EXPECT_NE(
        settings.find(R"("denyWrite":["/home/ann/project/.pellam","/home/ann/project/.codex",)"), std::string::npos)
        << settings;
    EXPECT_FALSE(has(plan.environment, "AWS_PROFILE=work"));
    EXPECT_TRUE(has(plan.environment, "CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3"));
    // In access "bash" the sandbox's guard of the credential files stays.
    EXPECT_FALSE(has(plan.environment, "CLAUDE_CODE_SUBPROCESS_ENV_SCRUB=1"));
    ASSERT_EQ(plan.handed.size(), 1u);
    EXPECT_EQ(plan.handed[0].number, 3);
    for (const auto& text : plan.arguments)
        EXPECT_EQ(text.find("sk-ant-test-key"), std::string::npos);
    for (const auto& text : plan.environment)
        EXPECT_EQ(text.find("sk-ant-test-key"), std::string::npos);
}

TEST(ClaudePlan, TheEnvironmentsKeyIsHandedOverAndTheProviderSettingsStay)
{
    // Only the key leaves the environment its commands inherit; an empty key is left as it is.
    Plan setup;
    setup.host.emplace_back("ANTHROPIC_API_KEY", "sk-ant-from-env");
    auto plan = setup.make(std::nullopt);
    for (const auto& text : plan.environment)
        EXPECT_EQ(text.find("sk-ant-from-env"), std::string::npos) << text;
    EXPECT_TRUE(has(plan.environment, "CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3"));
    EXPECT_TRUE(has(plan.environment, "ANTHROPIC_BASE_URL=https://gw.example"));
    EXPECT_TRUE(has(plan.environment, "AWS_PROFILE=work"));
    EXPECT_FALSE(has(plan.environment, "CLAUDE_CODE_PROVIDER_MANAGED_BY_HOST=1"));
    EXPECT_TRUE(has(plan.environment, "CLAUDE_CODE_SUBPROCESS_ENV_SCRUB=1"));
    ASSERT_EQ(plan.handed.size(), 1u);
    EXPECT_EQ(plan.handed[0].number, 3);

    Plan empty;
    empty.host.emplace_back("ANTHROPIC_API_KEY", "");
    plan = empty.make(std::nullopt);
    EXPECT_TRUE(plan.handed.empty());
    EXPECT_FALSE(has(plan.environment, "CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3"));
}

}

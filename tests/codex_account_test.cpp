// Tests of the host's Codex account session with the stand-in program found by discovery in a
// temporary HOME.
#include "agent/host/agent_host.h"

#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

using namespace pellam_agent;
using namespace std::chrono_literals;
using ampora::runtime::block_on;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
using quillon_lib::library::testing::write_program;
namespace fs = std::filesystem;

namespace {

const std::string account_greeting = R"j(say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j";
const std::string sign_in_page
    = R"(say {"id":101,"result":{"authUrl":"https://auth.example.test/sign-in","loginId":"l-1"}})";

class CodexAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program.parent_path());
        fs::create_symlink(AMPORA_AGENT_PROGRAM, program);
        write_file(program.string() + ".version", "codex-cli 0.172.3");
        write_program(home.path() / "login-shell", "#!/bin/sh\nshift\nexec /bin/sh -c \"$1\"\n");
        discovery.environment = { { "HOME", home.path().string() }, { "SHELL", (home.path() / "login-shell").string() },
            { "PATH", "/usr/bin:/bin" } };
        discovery.fixed_dirs = {};
        discovery.codex_admin_problem = [] { return std::optional<std::string>(); };
        settings->environment = { "HOME=" + home.path().string(), "PATH=/usr/bin:/bin" };
        settings->codex_admin_problem = [] { return std::optional<std::string>(); };
        settings->codex_account.answer_limit = 10s;
    }

    std::shared_ptr<AgentHost> make_host()
    {
        return AgentHost::create(
            home.path() / "data",
            [this](std::string_view name, const ampora::json::Value& payload) {
                std::lock_guard lock(mutex);
                notices.push_back(std::string(name) + " " + ampora::json::write(payload));
                changed.notify_all();
            },
            settings, discovery);
    }

    void scenario(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        write_file(program.string() + ".scenario." + std::to_string(++scenarios), text);
    }

    // An account server that reports `account` to "account/read".
    void account_scenario(const std::string& account)
    {
        scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000",
            R"(say {"id":101,"result":{"account":)" + account + "}}", "drain" });
    }

    void wait_for_notice()
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [this] { return !notices.empty(); }));
    }

    TempFolder home;
    fs::path program = home.path() / ".local" / "bin" / "codex";
    discover::Settings discovery;
    std::shared_ptr<HostSettings> settings = std::make_shared<HostSettings>();
    int scenarios = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> notices;
};

}

TEST_F(CodexAccount, ASignInIsWaitedForInTheBackground)
{
    auto host = make_host();
    account_scenario("null");
    auto before = block_on(host->codex_account());
    ASSERT_TRUE(before) << before.error().message;
    EXPECT_FALSE(before->signed_in);
    EXPECT_EQ(before->kind, std::nullopt);

    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000", sign_in_page, "sleep 1500",
        R"(say {"method":"account/login/completed","params":{"success":true}})", "drain" });
    auto address = block_on(host->codex_sign_in());
    ASSERT_TRUE(address) << address.error().message;
    EXPECT_EQ(*address, "https://auth.example.test/sign-in");
    account_scenario(R"({"type":"chatgpt","email":"ada@example.test","planType":"plus"})");
    auto pending = block_on(host->codex_account());
    ASSERT_TRUE(pending) << pending.error().message;
    EXPECT_TRUE(pending->signing_in);

    wait_for_notice();
    EXPECT_EQ(notices.front(), R"(agent-changed {"kind":"codex-account"})");
    account_scenario(R"({"type":"chatgpt","email":"ada@example.test","planType":"plus"})");
    auto after = block_on(host->codex_account());
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_TRUE(after->signed_in);
    EXPECT_EQ(after->email, "ada@example.test");
    EXPECT_EQ(after->plan, "plus");
    EXPECT_FALSE(after->signing_in);
    EXPECT_EQ(after->sign_in_error, std::nullopt);
}

TEST_F(CodexAccount, ASignInThatFailsLeavesItsReason)
{
    struct Case {
        std::vector<std::string> ending;
        std::string error;
    };
    const Case cases[] = {
        { { "exit 0" }, "Codex stopped before the sign-in finished." },
        { { R"(say {"method":"account/login/completed","params":{"success":false}})", "drain" },
            "The sign-in did not finish." },
        { { R"(say {"method":"account/login/completed","params":{"success":false,"error":"Denied."}})", "drain" },
            "Denied." },
        { { "drain" }, "The sign-in took longer than ten minutes: try again." },
    };
    settings->codex_account.sign_in_limit = 1500ms;
    auto host = make_host();
    for (const auto& test : cases) {
        std::vector<std::string> lines { "expect 10000", account_greeting, "expect 10000", "expect 10000",
            sign_in_page };
        lines.insert(lines.end(), test.ending.begin(), test.ending.end());
        scenario(lines);
        {
            std::lock_guard lock(mutex);
            notices.clear();
        }
        ASSERT_TRUE(block_on(host->codex_sign_in()));
        wait_for_notice();
        account_scenario("null");
        auto account = block_on(host->codex_account());
        ASSERT_TRUE(account) << account.error().message;
        EXPECT_FALSE(account->signing_in);
        EXPECT_EQ(account->sign_in_error, test.error);
    }
}

TEST_F(CodexAccount, ALateWaitLeavesANewerSignInAlone)
{
    // The first server does not leave at the end of its input, so its wait ends only after the
    // close kills it, long after the new sign-in stopped waiting for it.
    settings->codex_account.end_wait = 1ms;
    auto host = make_host();
    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000", sign_in_page, "hang" });
    ASSERT_TRUE(block_on(host->codex_sign_in()));
    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000", sign_in_page, "drain" });
    ASSERT_TRUE(block_on(host->codex_sign_in()));
    wait_for_notice();
    account_scenario("null");
    auto account = block_on(host->codex_account());
    ASSERT_TRUE(account) << account.error().message;
    EXPECT_TRUE(account->signing_in);
    EXPECT_EQ(account->sign_in_error, std::nullopt);
}

TEST_F(CodexAccount, SignOutEndsAPendingSignInFirst)
{
    auto host = make_host();
    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000", sign_in_page, "drain" });
    ASSERT_TRUE(block_on(host->codex_sign_in()));
    scenario(
        { "expect 10000", account_greeting, "expect 10000", "expect 10000", R"(say {"id":101,"result":{}})", "drain" });
    auto signed_out = block_on(host->codex_sign_out());
    ASSERT_TRUE(signed_out) << signed_out.error().message;
    account_scenario("null");
    auto account = block_on(host->codex_account());
    ASSERT_TRUE(account);
    EXPECT_FALSE(account->signing_in);
    EXPECT_EQ(account->sign_in_error, std::nullopt);

    // A refused sign-out is no success.
    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000",
        R"(say {"id":101,"error":{"code":-32000,"message":"Not signed in."}})", "drain" });
    auto refused = block_on(host->codex_sign_out());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Not signed in.");
}

TEST_F(CodexAccount, APlainHttpPageIsRefusedAndTheSlotStaysIdle)
{
    auto host = make_host();
    scenario({ "expect 10000", account_greeting, "expect 10000", "expect 10000",
        R"(say {"id":101,"result":{"authUrl":"http://auth.example.test/sign-in"}})", "drain" });
    auto refused = block_on(host->codex_sign_in());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Codex did not give a sign-in page.");
    account_scenario("null");
    auto account = block_on(host->codex_account());
    ASSERT_TRUE(account);
    EXPECT_FALSE(account->signing_in);
}

TEST_F(CodexAccount, AdministratorSettingsStopEveryCommandBeforeAnyFolderIsMade)
{
    const std::string message = "Device settings at /etc/codex/config.toml prevent this agent from enforcing "
                                "approvals for Codex. Choose Claude Code or contact your administrator.";
    settings->codex_admin_problem = [message] { return std::optional<std::string>(message); };
    auto host = make_host();
    EXPECT_EQ(block_on(host->codex_account()).error().message, message);
    EXPECT_EQ(block_on(host->codex_sign_in()).error().message, message);
    EXPECT_EQ(block_on(host->codex_sign_out()).error().message, message);
    EXPECT_FALSE(fs::exists(home.path() / "data/agent/codex-home"));
}

TEST_F(CodexAccount, WithoutCodexEveryCommandSaysHowToInstallIt)
{
    fs::remove(program);
    auto host = make_host();
    const std::string message = "Install Codex on this device. Then check the connection again.";
    EXPECT_EQ(block_on(host->codex_account()).error().message, message);
    EXPECT_EQ(block_on(host->codex_sign_in()).error().message, message);
    EXPECT_EQ(block_on(host->codex_sign_out()).error().message, message);
}

// Tests of the Codex account server against the stand-in program in a temporary HOME.
#include "agent/adapters/codex/app_server.h"

#include "agent/adapters/codex/codex_account.h"
#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

using namespace pellam_agent;
using namespace std::chrono_literals;
using ampora::runtime::block_on;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fs = std::filesystem;

namespace {

const std::string server_greeting = R"j(say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j";

class CodexAppServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program.parent_path());
        fs::create_symlink(AMPORA_AGENT_PROGRAM, program);
        launch.program = program;
        launch.search_path = "/usr/bin:/bin";
        launch.host = { { "HOME", home.path().string() }, { "LANG", "C.UTF-8" }, { "OPENAI_API_KEY", "sk-no" } };
        launch.codex_home = home.path() / "data/agent/codex-home";
        launch.admin_problem = [] { return std::optional<std::string>(); };
    }

    void scenario(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        write_file(program.string() + ".scenario." + std::to_string(++scenarios), text);
    }

    std::vector<std::string> record(int start, std::string_view prefix)
    {
        std::vector<std::string> lines;
        std::ifstream in(program.string() + ".record." + std::to_string(start));
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(prefix))
                lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }

    ampora::Result<std::unique_ptr<codex::AppServer>> start() { return block_on(codex::AppServer::start(launch)); }

    TempFolder home;
    fs::path program = home.path() / ".local" / "bin" / "codex";
    codex::AppServerLaunch launch;
    int scenarios = 0;
};

}

TEST_F(CodexAppServer, ReadsTheAccountInItsOwnHome)
{
    scenario({ "expect 10000", server_greeting, "expect 10000", "expect 10000",
        R"(say {"id":101,"result":{"account":{"type":"chatgpt","email":"ada@example.test","planType":"plus"}}})",
        "drain" });
    auto server = start();
    ASSERT_TRUE(server) << server.error().message;
    auto result = block_on((*server)->call("account/read", ampora::json::Value::object()));
    ASSERT_TRUE(result) << result.error().message;
    block_on((*server)->close());
    auto account = codex::CodexAccount::from_result(*result);
    EXPECT_TRUE(account.signed_in);
    EXPECT_EQ(account.type, "chatgpt");
    EXPECT_EQ(account.email, "ada@example.test");
    EXPECT_EQ(account.plan_type, "plus");

    auto input = record(1, "stdin");
    ASSERT_GE(input.size(), 3u);
    EXPECT_EQ(input[0],
        R"( {"id":1,"jsonrpc":"2.0","method":"initialize","params":{"clientInfo":{"name":"pellam","title":"Pellam","version":"0.1.0"}}})");
    EXPECT_EQ(input[1], R"( {"jsonrpc":"2.0","method":"initialized"})");
    EXPECT_EQ(input[2], R"( {"id":101,"jsonrpc":"2.0","method":"account/read","params":{}})");
    EXPECT_EQ(input.back(), "-eof");
    auto arguments = record(1, "argv ");
    EXPECT_EQ(arguments.size(), 89u);
    auto environment = record(1, "env ");
    auto codex_home = launch.codex_home.string();
    EXPECT_NE(std::find(environment.begin(), environment.end(), "HOME=" + codex_home + "/home"), environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(), "CODEX_HOME=" + codex_home), environment.end());
    EXPECT_EQ(std::find(environment.begin(), environment.end(), "OPENAI_API_KEY=sk-no"), environment.end());
    EXPECT_EQ(record(1, "cwd "), (std::vector<std::string> { codex_home }));

    EXPECT_FALSE(codex::CodexAccount::from_result(ampora::json::Value { { "account", nullptr } }).signed_in);
    EXPECT_TRUE(codex::CodexAccount::from_result(ampora::json::Value { { "account", 3 } }).signed_in);
}

TEST_F(CodexAppServer, RefusesServerRequestsWhileWaitingAndReadsRefusalsAsFailures)
{
    scenario({ "expect 10000", server_greeting, "expect 10000", "expect 10000",
        R"(say {"id":7,"method":"item/tool/requestUserInput","params":{}})", "expect 10000", "say not json",
        R"(say {"id":"101","result":{}})", R"(say {"id":101,"error":{"code":-1}})", "drain" });
    auto server = start();
    ASSERT_TRUE(server) << server.error().message;
    auto result = block_on((*server)->call("account/logout", ampora::json::Value::object()));
    block_on((*server)->close());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Codex answered with an error.");
    auto input = record(1, "stdin");
    ASSERT_GE(input.size(), 4u);
    EXPECT_EQ(input[3],
        R"( {"error":{"code":-32601,"message":"Pellam does not handle this request."},"id":7,"jsonrpc":"2.0"})");
}

TEST_F(CodexAppServer, FailsWithThePersonsSentences)
{
    struct Case {
        std::vector<std::string> lines;
        std::string error;
    };
    const Case cases[] = {
        { { "expect 10000", R"(say {"id":1,"result":{"userAgent":"codex/0.173.0"}})", "drain" },
            "This agent needs Codex 0.172. This device has Codex 0.173.0. Install Codex 0.172 with npm install -g "
            "@openai/codex@0.172." },
        { { "expect 10000", R"(say {"id":1,"result":{"userAgent":"codex"}})", "drain" },
            "Could not read the Codex version (\"\"). This agent needs Codex 0.172." },
        { { "expect 10000", R"(say {"id":"1","result":{}})", "drain" }, "Codex did not answer within twenty seconds." },
        { { "expect 10000", "say {\"id\":1", "exit 0" }, "Codex ended without answering." },
        { { "expect 10000", R"(say {"id":1,"error":{"message":"not now"}})", "drain" }, "not now" },
    };
    launch.answer_limit = 1500ms;
    for (const auto& test : cases) {
        scenario(test.lines);
        auto server = start();
        ASSERT_FALSE(server) << test.error;
        EXPECT_EQ(server.error().message, test.error);
    }
    launch.admin_problem = [] { return std::optional<std::string>("Device settings at /etc/codex/config.toml ..."); };
    fs::remove_all(launch.codex_home);
    auto refused = start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Device settings at /etc/codex/config.toml ...");
    EXPECT_FALSE(fs::exists(launch.codex_home));
}

TEST_F(CodexAppServer, CloseKillsAGroupThatIgnoresTheEndOfItsInput)
{
    scenario({ "ignore-term", "expect 10000", server_greeting, "expect 10000", "close-input",
        "grandchild " + (home.path() / "grandchild").string(), "hang" });
    launch.close_wait = 300ms;
    auto server = start();
    ASSERT_TRUE(server) << server.error().message;
    pid_t group = (*server)->pid();
    block_on((*server)->close());
    EXPECT_EQ(::kill(group, 0), -1);
    pid_t grandchild = std::stoi(read_file(home.path() / "grandchild"));
    // Killed with the group: gone, or a zombie waiting for whoever reaps orphans here.
    auto running = [grandchild] {
        std::string stat;
        std::ifstream(fs::path("/proc") / std::to_string(grandchild) / "stat") >> stat >> stat >> stat;
        return !stat.empty() && stat != "Z";
    };
    for (int i = 0; i < 500 && running(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(running());
}

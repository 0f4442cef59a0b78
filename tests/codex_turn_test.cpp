// A Codex turn through the agent host with the stand-in program: the conversation, a plain read
// that needs no question, a file change put to the person, and the interrupt at a stop.
#include "agent/adapters/codex/codex_lines.h"
#include "agent/adapters/codex/codex_setup.h"
#include "agent/host/agent_host.h"
#include "platform/runtime/block_on.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace pellam_agent;
using namespace std::chrono_literals;
using ampora::runtime::block_on;
using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fs = std::filesystem;

namespace {

constexpr const char* turn_thread = "0b5a3c2e-1111-4222-8333-444455556666";

// Stands in for the permission policy: reads inside the project are free, writes are edits.
class ProjectRules final : public AccessRules {
public:
    policy::Decision decide(
        const std::string& tool, const ampora::json::Value& input, const fs::path& project) const override
    {
        std::string path = input.value("file_path", "");
        if (tool == "Read" && (path == project.string() || path.starts_with(project.string() + "/")))
            return policy::Allow {};
        if (tool == "Write")
            return policy::Ask { "edit", std::nullopt };
        return policy::Ask { "other", std::nullopt };
    }
};

}

TEST(CodexTurn, RunsReadsAsksAndInterrupts)
{
    TempFolder home;
    auto program = home.path() / ".local/bin/codex";
    fs::create_directories(program.parent_path());
    fs::create_symlink(AMPORA_AGENT_PROGRAM, program);
    auto project = home.path() / "project";
    write_file(project / "a.csv", "1\n");
    std::string in_thread = std::string(R"("threadId":")") + turn_thread + "\"";
    std::string command = "/bin/bash -c 'cat a.csv'";
    std::vector<std::string> lines { "expect 10000",
        R"j(say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j", "expect 10000", "expect 10000",
        std::string(R"(say {"id":2,"result":{"model":"gpt-test","thread":{"id":")") + turn_thread + R"("}}})",
        "expect 10000", R"(say {"id":6,"result":{"layers":[{"name":{"type":"user"},"config":{}}]}})", "expect 10000",
        R"(say {"id":3,"result":{"turn":{"id":"turn-9"}}})",
        R"(say {"method":"item/started","params":{)" + in_thread
            + R"(,"item":{"id":"c1","type":"commandExecution","command":"/bin/bash -c 'cat a.csv'"}}})",
        R"(say {"id":40,"method":"item/commandExecution/requestApproval","params":{)" + in_thread
            + R"(,"itemId":"c1","kind":"command","command":"/bin/bash -c 'cat a.csv'","cwd":")" + project.string()
            + R"("}})",
        "expect 10000",
        R"(say {"method":"item/completed","params":{"item":{"id":"c1","type":"commandExecution","status":"completed","exitCode":0,"aggregatedOutput":"1\n"}}})",
        R"(say {"method":"item/started","params":{"item":{"id":"f1","type":"fileChange","changes":[{"path":")"
            + project.string() + R"(/b.md","kind":{"type":"add"}}]}}})",
        R"(say {"id":41,"method":"item/fileChange/requestApproval","params":{)" + in_thread + R"(,"itemId":"f1"}})",
        "expect 20000",
        R"(say {"method":"item/completed","params":{"item":{"id":"f1","type":"fileChange","status":"completed"}}})",
        "expect 20000", R"(say {"method":"turn/completed","params":{"turn":{"id":"turn-9","status":"interrupted"}}})",
        "drain" };
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    write_file(program.string() + ".scenario.1", text);

    auto settings = std::make_shared<HostSettings>();
    auto rules = std::make_shared<ProjectRules>();
    settings->rules = rules;
    settings->environment = { "HOME=" + home.path().string(), "PATH=/usr/bin:/bin" };
    settings->find_program = [program](Harness) -> boost::asio::awaitable<FoundProgram> {
        co_return FoundProgram { program, "/usr/bin:/bin", std::nullopt };
    };
    auto setup = std::make_shared<codex::CodexSetup>(rules);
    setup->admin_problem = [] { return std::optional<std::string>(); };
    settings->programs[Harness::Codex] = setup;
    settings->approval_wait = 20s;
    auto host = AgentHost::create(home.path() / "data", {}, settings);

    run::TurnSpec spec;
    spec.run_id = "turn-1";
    spec.project = "project-1";
    spec.working_folder = project;
    spec.session = { run::SessionMode::New, "8a4d1c2e-1111-4222-8333-444455556666" };
    spec.prompt = "Read a.csv and write b.md.";
    spec.system_prompt = "You help with energy data.";
    spec.harness = Harness::Codex;
    auto started = block_on(host->start_with_api_key(spec, std::nullopt));
    ASSERT_TRUE(started) << started.error().message;

    // Only the file change is put to the person.
    std::vector<run::ApprovalView> views;
    std::optional<uint64_t> seen;
    for (int i = 0; i < 100 && views.empty(); ++i) {
        auto [listed, value] = block_on(host->approvals(seen, 200ms));
        views = listed;
        seen = value;
    }
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].tool, "ApplyPatch");
    auto run = *host->run("turn-1");
    ASSERT_TRUE(run->answer_approval(views[0].approval_id, true, false));
    auto record = [&] {
        std::vector<std::string> lines;
        std::ifstream in(program.string() + ".record.1");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    auto has = [&](const std::string& line) {
        auto lines = record();
        return std::ranges::find(lines, line) != lines.end();
    };
    const std::string file_change_allowed = R"(stdin {"id":41,"jsonrpc":"2.0","result":{"decision":"accept"}})";
    for (int i = 0; i < 200 && !has(file_change_allowed); ++i)
        std::this_thread::sleep_for(50ms);
    host->stop("turn-1");

    std::vector<run::AgentEvent> events;
    for (int i = 0; i < 20; ++i) {
        auto page = block_on(host->events("turn-1", events.empty() ? 0 : events.back().seq, 2s));
        ASSERT_TRUE(page);
        events.insert(events.end(), page->events.begin(), page->events.end());
        if (page->ended)
            break;
    }
    std::vector<std::string> types;
    for (const auto& event : events)
        types.emplace_back(run::event_type(event.kind));
    EXPECT_EQ(types.front(), "started");
    EXPECT_NE(std::ranges::find(types, "step-done"), types.end());
    EXPECT_NE(std::ranges::find(types, "result"), types.end());
    EXPECT_EQ(types.back(), "ended");

    auto recorded = record();
    EXPECT_TRUE(has(R"(stdin {"id":40,"jsonrpc":"2.0","result":{"decision":"accept"}})"));
    EXPECT_TRUE(has(file_change_allowed));
    // The turn started only once Codex had named its settings layers.
    EXPECT_TRUE(has("stdin " + codex::layers_line(project)));
    EXPECT_TRUE(has(std::string(R"(stdin {"id":4,"jsonrpc":"2.0","method":"turn/interrupt","params":{"threadId":")")
        + turn_thread + R"(","turnId":"turn-9"}})"));
    EXPECT_TRUE(has("env HOME=" + (home.path() / "data/agent/codex-home/home").string()));
    EXPECT_TRUE(has("env CODEX_HOME=" + (home.path() / "data/agent/codex-home").string()));
    EXPECT_TRUE(std::ranges::any_of(
        recorded, [](const std::string& line) { return line.starts_with("env PELLAM_MCP_TOKEN="); }));
}

TEST(CodexTurn, AKeyTurnSignsInOverTheProtocolAndNeverOnTheCommandLine)
{
    TempFolder home;
    auto program = home.path() / ".local/bin/codex";
    fs::create_directories(program.parent_path());
    fs::create_symlink(AMPORA_AGENT_PROGRAM, program);
    auto project = home.path() / "project";
    fs::create_directories(project);
    std::vector<std::string> lines { "expect 10000",
        R"j(say {"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j", "expect 10000", "expect 10000",
        R"(say {"id":5,"result":{"type":"apiKey"}})", "expect 10000",
        R"(say {"id":2,"result":{"thread":{"id":"not-a-uuid"}}})", "drain" };
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    write_file(program.string() + ".scenario.1", text);

    auto settings = std::make_shared<HostSettings>();
    settings->environment = { "HOME=" + home.path().string(), "PATH=/usr/bin:/bin", "OPENAI_API_KEY=sk-host" };
    settings->find_program = [program](Harness) -> boost::asio::awaitable<FoundProgram> {
        co_return FoundProgram { program, "/usr/bin:/bin", std::nullopt };
    };
    auto setup = std::make_shared<codex::CodexSetup>(settings->rules);
    setup->admin_problem = [] { return std::optional<std::string>(); };
    setup->api_base = "https://api.example.test/v1";
    settings->programs[Harness::Codex] = setup;
    auto host = AgentHost::create(home.path() / "data", {}, settings);

    run::TurnSpec spec;
    spec.run_id = "turn-2";
    spec.project = "project-1";
    spec.working_folder = project;
    spec.session = { run::SessionMode::New, "8a4d1c2e-1111-4222-8333-444455556666" };
    spec.prompt = "Hello";
    spec.endpoint_base = "http://127.0.0.1:9/mcp";
    spec.harness = Harness::Codex;
    ASSERT_TRUE(block_on(host->start_with_api_key(spec, std::string("sk-turn"))));

    std::vector<run::AgentEvent> events;
    for (int i = 0; i < 20; ++i) {
        auto page = block_on(host->events("turn-2", events.empty() ? 0 : events.back().seq, 2s));
        ASSERT_TRUE(page);
        events.insert(events.end(), page->events.begin(), page->events.end());
        if (page->ended)
            break;
    }
    ASSERT_GE(events.size(), 2u);
    auto* result = std::get_if<run::event::Result>(&events[0].kind);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->text, "Codex named its conversation in a way Pellam does not know.");

    std::vector<std::string> arguments, input;
    std::ifstream in(program.string() + ".record.1");
    bool key_outside_input = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("argv "))
            arguments.push_back(line.substr(5));
        if (line.starts_with("stdin "))
            input.push_back(line.substr(6));
        key_outside_input |= !line.starts_with("stdin ") && line.find("sk-turn") != std::string::npos;
    }
    ASSERT_EQ(arguments.size(), 103u);
    EXPECT_EQ(arguments[90], "mcp_servers.pellam.url=\"http://127.0.0.1:9/mcp/turn-2\"");
    EXPECT_EQ(arguments[95], "-c");
    EXPECT_TRUE(arguments[96].starts_with("projects={\"/\"={trust_level=\"untrusted\"},")) << arguments[96];
    EXPECT_NE(arguments[96].find(",\"" + project.string() + "\"={trust_level=\"untrusted\"}"), std::string::npos);
    EXPECT_EQ(arguments[102], "openai_base_url=\"https://api.example.test/v1\"");
    EXPECT_FALSE(key_outside_input);
    ASSERT_GE(input.size(), 3u);
    EXPECT_EQ(input[2],
        R"({"id":5,"jsonrpc":"2.0","method":"account/login/start","params":{"apiKey":"sk-turn","type":"apiKey"}})");
}

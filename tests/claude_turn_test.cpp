// A Claude Code turn through the agent host with the stand-in program speaking its stream: the
// exact argument list, the key over its socket, the private endpoint file, and requests decided by
// the permission policy, the access mode and the chat's grants.
#include "agent/adapters/claude/claude_setup.h"
#include "agent/adapters/claude/stream_lines.h"
#include "agent/permissions/policy/decide.h"
#include "tests/fakes/agent_turn_fixture.h"
#include "tests/support/scoped_variable.h"

#include <sys/stat.h>

namespace pellam_agent::testing {
namespace {

struct ClaudeTurn : AgentTurn {
    void SetUp() override
    {
        AgentTurn::SetUp();
        settings->programs[Harness::Claude] = std::make_shared<claude::ClaudeSetup>();
        settings->environment = { "HOME=" + home.path().string(), "LANG=C.UTF-8", "ANTHROPIC_API_KEY=sk-host-other" };
        write_file(home.path() / "project" / "notes.txt", "n");
        // The person's own Claude settings are looked for here, never in the real home folder.
        config.emplace("CLAUDE_CONFIG_DIR", (home.path() / "claude-config").string());
    }

    std::optional<quillon_lib::testing::ScopedVariable> config;

    run::TurnSpec claude_spec(const std::string& id)
    {
        auto made = spec(id);
        made.prompt = "Look at the notes.";
        made.images = { "iVBORw0KGgo=" };
        return made;
    }

    fsys::path config_path(const std::string& id) const
    {
        return home.path() / "data" / "agent" / "mcp" / (id + ".json");
    }

    // The only argument list the stand-in accepts for this turn.
    void require_arguments(const std::string& id)
    {
        std::string settings_text(
            R"json({"autoDreamEnabled":false,"autoMemoryEnabled":false,"disableAllHooks":true,"permissions":{"ask":["Bash","WebFetch","WebSearch","Edit","Write","MultiEdit","NotebookEdit","Read","Grep","Glob"],"deny":["Edit(./.pellam/**)","Write(./.pellam/**)","MultiEdit(./.pellam/**)","NotebookEdit(./.pellam/**)"]}})json");
        std::vector<std::string> arguments { "-p", "--verbose", "--input-format", "stream-json", "--output-format",
            "stream-json", "--include-partial-messages", "--permission-mode", "manual", "--permission-prompt-tool",
            "stdio", "--strict-mcp-config", "--setting-sources=", "--tools",
            "Read,Grep,Glob,Edit,Write,Bash,WebSearch,WebFetch", "--settings", settings_text, "--mcp-config",
            config_path(id).string(), std::string("--session-id=") + session_id };
        std::string text;
        for (const auto& argument : arguments)
            text += argument + "\n";
        write_file(program.string() + ".argv", text);
    }
};

std::string say(const std::string& line) { return "say " + line; }

std::string tool_use(const std::string& id, const std::string& tool, const std::string& input)
{
    return say(R"({"type":"assistant","message":{"id":"m-)" + id + R"(","content":[{"type":"tool_use","id":")" + id
        + R"(","name":")" + tool + R"(","input":)" + input + "}]}}");
}

std::string can_use_tool(const std::string& id, const std::string& tool, const std::string& input)
{
    return say(R"({"type":"control_request","request_id":")" + id
        + R"(","request":{"subtype":"can_use_tool","tool_name":")" + tool + R"(","input":)" + input + "}}");
}

std::string tool_result(const std::string& id, bool error = false)
{
    return say(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":")" + id
        + R"(","content":"ok","is_error":)" + (error ? "true" : "false") + "}]}}");
}

TEST_F(ClaudeTurn, RunsFromInitializeToResultWithRequestsDecided)
{
    require_arguments("claude-1");
    std::string make = R"({"command":"make","description":"Build"})";
    scenario({ "require-argv", "key 3", "expect 5000", "expect 5000",
        say(R"({"type":"system","subtype":"init","session_id":"s-1","model":"claude-x"})"),
        say(R"({"type":"stream_event","event":{"type":"message_start","message":{"id":"m-a"}}})"),
        say(R"({"type":"stream_event","event":{"type":"content_block_start","index":0}})"),
        say(R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}}})"),
        say(R"({"type":"assistant","message":{"id":"m-a","content":[{"type":"text","text":"Hello"}]}})"),
        say(R"({"type":"assistant","message":{"id":"m-a","content":[{"type":"text","text":" again"}]}})"),
        say(R"({"type":"control_request","request_id":"c0","request":{"subtype":"hook_callback"}})"), "expect 5000",
        tool_use("t1", "Read", R"({"file_path":"notes.txt"})"),
        can_use_tool("c1", "Read", R"({"file_path":"notes.txt"})"), "expect 5000", tool_result("t1"),
        tool_use("t2", "Write", R"({"file_path":".pellam/x","content":"y"})"),
        can_use_tool("c2", "Write", R"({"file_path":".pellam/x","content":"y"})"), "expect 5000",
        tool_result("t2", true), tool_use("t3", "Bash", make), can_use_tool("c3", "Bash", make), "expect 20000",
        tool_result("t3"), tool_use("t4", "Bash", make), can_use_tool("c4", "Bash", make), "expect 5000",
        tool_result("t4"),
        say(R"({"type":"result","subtype":"success","is_error":false,"result":"Done.","session_id":"s-1"})"),
        "expect 5000", "exit 0" });
    auto started = start(claude_spec("claude-1"), canary_key);
    ASSERT_TRUE(started.has_value()) << started.error().message;

    auto views = wait_for_approvals(1);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].tool, "Bash");
    EXPECT_EQ(views[0].reason, "command");
    ASSERT_TRUE(views[0].grant.has_value());
    EXPECT_TRUE(std::holds_alternative<access::ExactCommandGrant>(*views[0].grant));
    // Meanwhile the endpoint file is private to the person and holds the run's token.
    struct stat info { };
    ASSERT_EQ(::stat(config_path("claude-1").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(
        read_file(config_path("claude-1")).find(R"({"mcpServers":{"pellam":{"headers":{"Authorization":"Bearer )"),
        std::string::npos);
    auto run = host->run("claude-1").value();
    ASSERT_TRUE(run->answer_approval(views[0].approval_id, true, true).has_value());

    auto events = follow("claude-1");
    auto end = ending(events);
    EXPECT_EQ(end.reason, "completed") << end.detail.value_or("");
    EXPECT_FALSE(fsys::exists(config_path("claude-1")));

    EXPECT_TRUE(recorded(1, std::string("key ") + canary_key));
    EXPECT_TRUE(recorded(1,
        std::string("stdin ")
            + R"({"request":{"subtype":"initialize"},"request_id":"pellam-initialize","type":"control_request"})"));
    EXPECT_TRUE(recorded(1, "stdin " + claude::user_message("Look at the notes.", { "iVBORw0KGgo=" })));
    EXPECT_TRUE(recorded(
        1, "stdin " + claude::permission_answer("c1", true, ampora::json::Value { { "file_path", "notes.txt" } }, "")));
    EXPECT_TRUE(recorded(1, "stdin " + claude::permission_answer("c2", false, {}, policy::data_message)));
    EXPECT_TRUE(recorded(1, "stdin " + claude::permission_answer("c3", true, ampora::json::Value::parse(make), "")));
    EXPECT_TRUE(recorded(1, "stdin " + claude::permission_answer("c4", true, ampora::json::Value::parse(make), "")));
    EXPECT_TRUE(recorded(1, "stdin-eof"));
    for (const auto& line : record(1)) {
        if (line.starts_with("argv ") || line.starts_with("env ")) {
            EXPECT_EQ(line.find(canary_key), std::string::npos) << line;
        }
        EXPECT_EQ(line.find("sk-host-other"), std::string::npos) << line;
    }
    EXPECT_TRUE(recorded(1, "env CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3"));

    // The second identical command was settled by the grant the person remembered.
    std::vector<std::string> allowed_by;
    for (const auto& event : events) {
        if (auto* allowed = std::get_if<run::event::StepAllowed>(&event.kind))
            allowed_by.push_back(allowed->tool + " " + allowed->reason + " " + allowed->by);
        std::string line;
        run::append_event_line(line, event);
        EXPECT_EQ(line.find(canary_key), std::string::npos) << line;
    }
    EXPECT_EQ(allowed_by, std::vector<std::string> { "Bash command chat" });
    EXPECT_EQ(count<run::event::Step>(events), 4u);
    EXPECT_EQ(count<run::event::StepDone>(events), 4u);
    EXPECT_EQ(count<run::event::Approval>(events), 1u);
    EXPECT_TRUE(recorded(1, "stdin " + claude::unsupported_answer("c0")));
    std::vector<std::string> texts;
    for (const auto& event : events) {
        // With a key in play deltas are logged as character counts only.
        if (auto* progress = std::get_if<run::event::TextProgress>(&event.kind))
            texts.push_back(progress->block + " #" + std::to_string(progress->characters));
        if (auto* text = std::get_if<run::event::Text>(&event.kind))
            texts.push_back(text->block + " " + text->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string> { "m-a:0 #3", "m-a:0 Hello", "m-a:1  again" }));
    auto result = std::ranges::find_if(
        events, [](const auto& e) { return std::holds_alternative<run::event::Result>(e.kind); });
    ASSERT_NE(result, events.end());
    EXPECT_TRUE(std::get<run::event::Result>(result->kind).ok);
}

TEST_F(ClaudeTurn, WithoutAGivenEnvironmentTheChildKeepsTheProgramsOwnHomeAndLanguage)
{
    // The running program leaves the host environment empty: its own stands in.
    settings->environment.clear();
    quillon_lib::testing::ScopedVariable own_home("HOME", home.path().string());
    quillon_lib::testing::ScopedVariable own_language("LANG", "C.UTF-8");
    scenario({ "expect 5000", "expect 5000",
        say(R"({"type":"result","subtype":"success","is_error":false,"result":"Done.","session_id":"s"})"),
        "expect 5000", "exit 0" });
    ASSERT_TRUE(start(claude_spec("claude-env")).has_value());
    EXPECT_EQ(ending(follow("claude-env")).reason, "completed");
    EXPECT_TRUE(recorded(1, "env HOME=" + home.path().string()));
    EXPECT_TRUE(recorded(1, "env LANG=C.UTF-8"));
    EXPECT_TRUE(recorded(1, "env PATH=/usr/bin:/bin"));
}

TEST_F(ClaudeTurn, AnUnavailableSandboxEndsTheTurnSayingWhatToInstall)
{
    scenario({ "stderr Error: sandbox required but unavailable: sandbox is enabled but dependencies are missing: "
               "socat not installed",
        say(R"({"type":"result","subtype":"error_during_execution","is_error":true,"session_id":"s"})"), "exit 1" });
    auto turn = claude_spec("claude-sandbox");
    turn.access = run::AccessMode::Bash;
    // With a key in play the rest of standard error is not kept.
    ASSERT_TRUE(start(turn, canary_key).has_value());
    auto end = ending(follow("claude-sandbox"));
    EXPECT_EQ(end.detail,
        std::string("Claude Code cannot run commands in its sandbox on this device: socat is not installed. Install "
                    "bubblewrap and socat (for example with \"sudo apt install bubblewrap socat\"), then start the "
                    "turn again."));
}

TEST_F(ClaudeTurn, OnlyAStepThatRanWithoutADecisionStopsTheRun)
{
    // Whether the program asked about the step, and whether its result was an error.
    struct Case {
        bool asked;
        bool error;
        bool stops;
    };
    const Case cases[] = {
        { true, false, true },
        { false, false, true },
        { true, true, true },
        // Refused by the program itself: the tool never ran, and the model hears why.
        { false, true, false },
    };
    int start_number = 0;
    for (const auto& one : cases) {
        std::string id = "claude-gate-" + std::to_string(++start_number);
        std::vector<std::string> lines { "expect 5000", "expect 5000",
            tool_use("t1", "Bash", R"({"command":"rm -r x"})") };
        if (one.asked)
            lines.push_back(can_use_tool("c1", "Bash", R"({"command":"rm -r x"})"));
        lines.push_back(tool_result("t1", one.error));
        // Time for a stop to end the program before it would report its result.
        lines.push_back("sleep 800");
        lines.push_back(
            say(R"({"type":"result","subtype":"success","is_error":false,"result":"Done.","session_id":"s"})"));
        lines.insert(lines.end(), { "expect 5000", "exit 0" });
        scenario(lines);
        ASSERT_TRUE(start(claude_spec(id)).has_value());
        auto events = follow(id);
        auto end = ending(events);
        SCOPED_TRACE(::testing::Message() << "asked " << one.asked << ", error " << one.error);
        if (one.stops) {
            EXPECT_EQ(end.detail, std::string(run::unallowed_step_detail));
        } else {
            EXPECT_EQ(end.reason, "completed") << end.detail.value_or("");
            EXPECT_EQ(count<run::event::StepDone>(events), 1u);
        }
    }
}

}
}

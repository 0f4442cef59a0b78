#include "agent/adapters/claude/reader.h"
#include "agent/adapters/claude/stream_lines.h"

#include <gtest/gtest.h>

namespace pellam_agent::claude {

namespace {

namespace json = ampora::json;

// Each outcome as one text: an event's log form (a "!" when it waits for a decision), a
// permission's tool, input and decided step, or a line to send.
std::vector<std::string> outcomes(ClaudeReader& reader, std::string_view line)
{
    std::vector<std::string> out;
    for (auto& next : reader.read(line)) {
        if (auto* e = std::get_if<run::outcome::Event>(&next)) {
            auto value = run::event_json(run::AgentEvent { 0, 0, e->kind });
            value.erase("seq");
            value.erase("atMs");
            out.push_back(value.dump() + (e->needs_decision ? "!" : ""));
        } else if (auto* p = std::get_if<run::outcome::Permission>(&next)) {
            out.push_back("permission " + p->tool + " " + p->input.dump() + " " + p->decides_step.value_or("-"));
        } else if (auto* s = std::get_if<run::outcome::Send>(&next)) {
            out.push_back("send " + s->line);
        }
    }
    return out;
}

struct Case {
    std::string line;
    std::vector<std::string> expected;
};

void run_table(ClaudeReader& reader, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(outcomes(reader, c.line), c.expected) << c.line;
}

}

TEST(ClaudeLines, ExactForms)
{
    EXPECT_EQ(opening_lines("hi", {}),
        (std::vector<std::string> {
            R"({"request":{"subtype":"initialize"},"request_id":"pellam-initialize","type":"control_request"})",
            R"({"message":{"content":"hi","role":"user"},"type":"user"})" }));
    EXPECT_EQ(user_message("see", { "QUJD", "REVG" }),
        R"({"message":{"content":[{"text":"see","type":"text"},)"
        R"({"source":{"data":"QUJD","media_type":"image/png","type":"base64"},"type":"image"},)"
        R"({"source":{"data":"REVG","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"},"type":"user"})");
    EXPECT_EQ(interrupt_line(),
        R"({"request":{"subtype":"interrupt"},"request_id":"pellam-interrupt","type":"control_request"})");
    EXPECT_EQ(permission_answer("r1", true, json::Value::parse(R"({"b":1,"a":2})"), "ignored"),
        R"({"response":{"request_id":"r1","response":{"behavior":"allow","updatedInput":{"a":2,"b":1}},"subtype":"success"},"type":"control_response"})");
    EXPECT_EQ(permission_answer("r2", false, json::Value::object(), "no"),
        R"({"response":{"request_id":"r2","response":{"behavior":"deny","message":"no"},"subtype":"success"},"type":"control_response"})");
    EXPECT_EQ(unsupported_answer("r3"),
        R"({"response":{"error":"Pellam does not handle this request.","request_id":"r3","subtype":"error"},"type":"control_response"})");
}

TEST(ClaudeReader, LinesToOutcomes)
{
    ClaudeReader reader;
    std::string unsupported = "send " + unsupported_answer("c9");
    run_table(reader,
        {
            { "not json", {} },
            { "[1]", {} },
            { R"({"type":"system","subtype":"init","session_id":"s1","model":"m"})",
                { R"({"type":"started","sessionId":"s1","model":"m"})" } },
            { R"({"type":"system","subtype":"init"})", {} },
            { R"({"type":"stream_event","api_message_id":"early","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"}}})",
                { R"({"type":"text-delta","block":"early:0","delta":"x"})" } },
            { R"({"type":"stream_event","event":{"type":"message_start","message":{"id":"m1"}}})", {} },
            { R"({"type":"stream_event","event":{"type":"content_block_start","index":0}})", {} },
            { R"({"type":"stream_event","event":{"type":"content_block_start","index":2}})", {} },
            { R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"hm"}}})",
                { R"({"type":"reasoning-summary","block":"m1:0","text":"hm","delta":true})" } },
            { R"({"type":"stream_event","event":{"type":"content_block_delta","index":2,"delta":{"type":"text_delta","text":""}}})",
                { R"({"type":"text-delta","block":"m1:2","delta":""})" } },
            { R"({"type":"stream_event","event":{"type":"content_block_delta","index":-1,"delta":{"type":"text_delta","text":"x"}}})",
                { R"({"type":"text-delta","block":"m1:-1","delta":"x"})" } },
            { R"({"type":"stream_event","event":{"type":"content_block_delta","index":-1,"delta":{"type":"thinking_delta","thinking":"x"}}})",
                {} },
            // Content split over two lines keeps counting; recorded starts give the indexes.
            { R"({"type":"assistant","parent_tool_use_id":null,"message":{"id":"m1","content":[{"type":"thinking","thinking":"hm"}]}})",
                { R"({"type":"reasoning-summary","block":"m1:0","text":"hm","delta":false})" } },
            { R"({"type":"assistant","message":{"id":"m1","content":[{"type":"text","text":"Hello"},{"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"a.txt","offset":3}}]}})",
                { R"({"type":"text","block":"m1:2","text":"Hello"})",
                    R"({"type":"step","toolUseId":"t1","tool":"Read","input":{"file_path":"a.txt"}})"
                    "!" } },
            { R"({"type":"assistant","message":{"id":"m2","content":[{"type":"tool_use","id":"own","name":"mcp__pellam__list_energy_snapshots","input":{}},{"type":"text","text":"b"}]}})",
                { R"({"type":"text","block":"m2:1","text":"b"})" } },
            { R"({"type":"control_request","request_id":"c1","request":{"subtype":"can_use_tool","tool_name":"Read","input":{"file_path":"a.txt","offset":3}}})",
                { R"(permission Read {"file_path":"a.txt","offset":3} t1)" } },
            { R"({"type":"control_request","request_id":"c9","request":{"subtype":"hook_callback"}})",
                { unsupported } },
            { R"({"type":"control_request","request":{"subtype":"can_use_tool","tool_name":"Read"}})", {} },
            // A sub-agent's lines are not shown, but its permission requests are answered.
            { R"({"type":"assistant","parent_tool_use_id":"t0","message":{"id":"m3","content":[{"type":"text","text":"sub"}]}})",
                {} },
            { R"({"type":"control_request","parent_tool_use_id":"t0","request_id":"c2","request":{"subtype":"can_use_tool","tool_name":"Grep"}})",
                { "permission Grep {} -" } },
            { R"({"type":"user","parent_tool_use_id":"t0","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"x"}]}})",
                {} },
            { R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":[{"type":"text","text":"a"},{"type":"image"},{"type":"text","text":"b"}]}]}})",
                { R"({"type":"step-done","toolUseId":"t1","isError":false,"output":"a\nb"})" } },
            { R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"again"}]}})",
                {} },
            { R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"own","content":"x"}]}})",
                {} },
            { R"({"type":"result","subtype":"success","result":"done","session_id":"s1"})",
                { R"({"type":"result","ok":false,"subtype":"success","text":"done","sessionId":"s1"})" } },
            { R"({"type":"result","subtype":"success","is_error":false})",
                { R"({"type":"result","ok":true,"subtype":"success","text":null,"sessionId":null})" } },
            { R"({"type":"control_response","response":{}})", {} },
        });
}

TEST(ClaudeReader, RequestsDecideTheOldestUndecidedStepOfTheirTool)
{
    ClaudeReader reader;
    auto step = [](std::string id, std::string command) {
        return R"({"type":"assistant","message":{"id":"m)" + id + R"(","content":[{"type":"tool_use","id":")" + id
            + R"(","name":"Bash","input":{"command":")" + command + R"("}}]}})";
    };
    auto request = [](std::string id, std::string command) {
        return R"({"type":"control_request","request_id":")" + id
            + R"(","request":{"subtype":"can_use_tool","tool_name":"Bash","input":{"command":")" + command + R"("}}})";
    };
    outcomes(reader, step("a", "ls"));
    outcomes(reader, step("b", "pwd"));
    EXPECT_EQ(outcomes(reader, request("r1", "pwd")).front(), R"(permission Bash {"command":"pwd"} b)");
    EXPECT_EQ(outcomes(reader, request("r2", "make")).front(), R"(permission Bash {"command":"make"} a)");
    // A request before its step: the step then waits for nothing more.
    EXPECT_EQ(outcomes(reader, request("r3", "ls")).front(), R"(permission Bash {"command":"ls"} -)");
    EXPECT_EQ(outcomes(reader, step("c", "ls")).front(),
        R"({"type":"step","toolUseId":"c","tool":"Bash","input":{"command":"ls"}})");

    ClaudeReader sandboxed(ReaderOptions { .sandboxed_bash = true });
    EXPECT_EQ(outcomes(sandboxed, step("d", "ls")).front(),
        R"({"type":"step","toolUseId":"d","tool":"Bash","input":{"command":"ls"}})");
}

TEST(StepSummary, CutsTextsToCharactersNotBytes)
{
    std::string long_path;
    for (int i = 0; i < 700; ++i)
        long_path += "é";
    json::Value input { { "file_path", long_path }, { "limit", 5 }, { "command", 7 }, { "glob", "*.rs" } };
    auto summary = step_summary(input);
    EXPECT_EQ(summary["file_path"].get<std::string>().size(), 1200u);
    EXPECT_EQ(summary.size(), 2u);
    EXPECT_EQ(approval_input(input)["file_path"], long_path);
    EXPECT_EQ(step_summary(json::Value("x")), json::Value::object());
}

}

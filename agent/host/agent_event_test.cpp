/*
 * Holds the JSON lines of agent events to their exact bytes, in both directions. Each golden case
 * goes through `line_of`, which wraps a kind in an event with a fixed number and time, so the
 * expected lines differ only in what the kind itself writes. The same line is then read back and
 * written again to show that nothing got lost on the way. A second test feeds in broken lines that
 * must be refused and one loose line that must be accepted.
 */
#include "agent/programs/agent_event.h"

#include <gtest/gtest.h>

namespace pellam_agent::run {

namespace json = ampora::json;

namespace {

// The constants 7 and 1500 are the "seq" and "atMs" of all the golden lines; changing one here
// means changing every expected line.
std::string line_of(EventKind kind)
{
    std::string line;
    append_event_line(line, AgentEvent { 7, 1500, std::move(kind) });
    return line;
}

}

TEST(AgentEvent, GoldenLinesOfEveryKind)
{
    struct Case {
        EventKind kind;
        const char* line;
    };
    // The expected lines fix two rules besides the field order. Absent optionals are null in some
    // kinds ("model", "text", "detail") but left out in others, such as the grant of a settled
    // approval. Keys inside a step's input come out sorted at each depth:
    // {"z":1,"a":{"y":2,"b":3}} is written as {"a":{"b":3,"y":2},"z":1}.
    std::vector<Case> cases {
        { event::Started { "s1", std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"started","sessionId":"s1","model":null})" },
        { event::TextDelta { "b", "hé" }, R"({"seq":7,"atMs":1500,"type":"text-delta","block":"b","delta":"hé"})" },
        { event::TextProgress { "b", 5 },
            R"({"seq":7,"atMs":1500,"type":"text-progress","block":"b","characters":5})" },
        { event::ReasoningSummary { "r", "why", true },
            R"({"seq":7,"atMs":1500,"type":"reasoning-summary","block":"r","text":"why","delta":true})" },
        { event::Step { "t1", "Bash", json::Value::parse(R"({"z":1,"a":{"y":2,"b":3}})") },
            R"({"seq":7,"atMs":1500,"type":"step","toolUseId":"t1","tool":"Bash","input":{"a":{"b":3,"y":2},"z":1}})" },
        { event::StepDone { "t1", false, std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"step-done","toolUseId":"t1","isError":false})" },
        { event::Approval { "a1", "Edit", json::Value::object(), "edit", std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"approval","approvalId":"a1","tool":"Edit","input":{},"reason":"edit"})" },
        { event::ApprovalSettled { "a1", true, "person", pellam_agent::access::EditGrant {} },
            R"({"seq":7,"atMs":1500,"type":"approval-settled","approvalId":"a1","allowed":true,"by":"person","grant":{"kind":"edit"}})" },
        { event::ApprovalSettled { "a1", false, "timeout", std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"approval-settled","approvalId":"a1","allowed":false,"by":"timeout"})" },
        { event::PellamCall { "c1", "ask_user", json::Value::parse(R"({"q":"?"})") },
            R"({"seq":7,"atMs":1500,"type":"pellam-call","callId":"c1","toolName":"ask_user","input":{"q":"?"}})" },
        { event::Result { true, "success", std::nullopt, std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"result","ok":true,"subtype":"success","text":null,"sessionId":null})" },
        { event::Ended { "exited", 2, std::nullopt },
            R"({"seq":7,"atMs":1500,"type":"ended","reason":"exited","exitCode":2,"detail":null})" },
    };
    for (auto& c : cases) {
        EXPECT_EQ(line_of(c.kind), c.line);
        auto back = read_event_line(c.line);
        // Stops the test here on a failed read, because the next checks look inside the result.
        ASSERT_TRUE(back.has_value()) << c.line << ": " << back.error().message;
        EXPECT_EQ(back->seq, 7u);
        // Kinds are compared through their written form, which needs no equality operator on the
        // event types.
        EXPECT_EQ(line_of(back->kind), line_of(c.kind));
    }
}

TEST(AgentEvent, ReadingRefusesWhatBreaksTheRules)
{
    // In order: an unknown type, a missing field, a negative number, a repeated key, an exit code
    // of 2^32 (one more than 32 bits hold), a string for a boolean, an unknown grant kind, and two
    // inputs that are not JSON.
    for (auto line :
        {
            R"({"seq":1,"atMs":1,"type":"nonsense"})",
            R"({"seq":1,"atMs":1,"type":"text","block":"b"})",
            R"({"seq":-1,"atMs":1,"type":"text","block":"b","text":"t"})",
            R"({"seq":1,"seq":2,"atMs":1,"type":"text","block":"b","text":"t"})",
            R"({"seq":1,"atMs":1,"type":"ended","reason":"x","exitCode":4294967296,"detail":null})",
            R"({"seq":1,"atMs":1,"type":"step-done","toolUseId":"t","isError":"no"})",
            R"({"seq":1,"atMs":1,"type":"approval-settled","approvalId":"a","allowed":true,"by":"p","grant":{"kind":"all"}})",
            "not json",
            "",
        }) {
        EXPECT_FALSE(read_event_line(line).has_value()) << line;
    }
    // Extra keys are passed over; optional fields may be missing or null.
    auto extra = read_event_line(R"({"type":"ended","reason":"stopped","atMs":3,"seq":2,"extra":1})");
    // The line also has "type" first and "seq" late, so reading can't depend on the order in which
    // events are written.
    ASSERT_TRUE(extra.has_value());
    EXPECT_EQ(std::get<event::Ended>(extra->kind).exit_code, std::nullopt);
}

}

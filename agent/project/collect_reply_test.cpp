/*
 * Checks how agent events become progress state and, at the end, a transcript. One group of tests
 * feeds events straight into TurnActivity and looks at its state after each. The other drives
 * collect_reply through ScriptedRun, which answers each request with the next scripted page, while
 * collect records the progress messages and counts the pauses. Pauses return at once, so no test
 * waits on a clock.
 */
#include "agent/project/collect_reply.h"

#include "platform/runtime/block_on.h"

#include <gtest/gtest.h>

namespace quillon_lib::project_agent {
namespace {

namespace event = pellam_agent::run::event;
using pellam_agent::run::AgentEvent;
using pellam_agent::run::EventKind;
using pellam_agent::run::EventPage;

// Hands out the scripted pages in order; the last one says the run has ended.
struct ScriptedRun {
    std::vector<std::vector<EventKind>> pages;
    // The position sent with each request, which shows how far the reader believed it had got.
    std::vector<uint64_t> asked_after;
    // Raised before use and carried over from page to page, so the first event is number 1 and
    // numbers never repeat within a run.
    uint64_t seq = 0;
    size_t next = 0;
    // When set, the run fails once its pages are used up, and no page claims to be the last.
    std::optional<std::string> error_at_end;

    EventSource source()
    {
        // The closure holds a pointer to this object, so the run must outlive the source. The body
        // is a coroutine that reads the pointer through the closure, which collect_reply keeps
        // alive as its own parameter.
        return [this](uint64_t after, std::chrono::nanoseconds) -> boost::asio::awaitable<ampora::Result<EventPage>> {
            asked_after.push_back(after);
            if (next >= pages.size() && error_at_end)
                co_return ampora::fail(*error_at_end);
            EventPage page;
            if (next < pages.size()) {
                for (auto& kind : pages[next++])
                    page.events.push_back(AgentEvent { ++seq, 0, kind });
            }
            // Worked out after next has moved on, so the last scripted page itself carries the end
            // mark and no extra empty page follows.
            page.ended = next >= pages.size() && !error_at_end;
            co_return page;
        };
    }
};

struct Collected {
    TurnTranscript transcript;
    std::vector<ampora::json::Value> messages;
    int pauses = 0;
};

// The callbacks refer to locals of this function. That holds because block_on returns only when
// collect_reply is done.
Collected collect(ScriptedRun& run)
{
    Collected collected;
    ReplyTimers timers;
    timers.pause = [&](std::chrono::nanoseconds) -> boost::asio::awaitable<void> {
        ++collected.pauses;
        co_return;
    };
    collected.transcript = ampora::runtime::block_on(collect_reply(
        run.source(), [&](const ampora::json::Value& message) { collected.messages.push_back(message); }, timers));
    return collected;
}

// The prefix keeps a reply and a failure with the same words apart.
std::string reply_text(const TurnTranscript& transcript)
{
    return transcript.reply ? "Ok:" + *transcript.reply : "Err:" + transcript.reply.error();
}

// Every row gets a fresh activity, takes the events in `before` unchecked, then checks the two
// flags of one more event. The flags are independent: settling an unknown step counts as a step
// event though nothing changed, and a text delta changes the state without touching the steps.
TEST(TurnActivity, FoldTable)
{
    // A brace list holding one key and value pair makes an object, here {"command": "ls"}.
    ampora::json::Value input = { { "command", "ls" } };
    struct Case {
        const char* name;
        std::vector<EventKind> before;
        EventKind kind;
        bool changed;
        bool step_event;
    };
    std::vector<Case> cases = {
        { "started", {}, event::Started { "s", std::nullopt }, false, false },
        { "result", {}, event::Result { true, "success", "x", std::nullopt }, false, false },
        { "ended", {}, event::Ended { "completed", 0, std::nullopt }, false, false },
        { "narrowed", {}, event::StepNarrowed { "Bash", input }, false, false },
        { "allowed", {}, event::StepAllowed { "Bash", input, "r", "b" }, false, false },
        { "delta", {}, event::TextDelta { "b", "hi" }, true, false },
        { "progress", {}, event::TextProgress { "b", 4 }, true, false },
        { "text", {}, event::Text { "b", "hi" }, true, false },
        { "empty reasoning", {}, event::ReasoningSummary { "r", "", true }, false, false },
        { "reasoning", {}, event::ReasoningSummary { "r", "why", true }, true, false },
        { "step", {}, event::Step { "t1", "Bash", input }, true, true },
        { "own call", {}, event::PellamCall { "c1", "list_energy_snapshots", input }, true, true },
        { "unknown step-done", {}, event::StepDone { "nope", false, std::nullopt }, false, true },
        { "step-done", { event::Step { "t1", "Bash", input } }, event::StepDone { "t1", false, "ok" }, true, true },
        { "unknown call settled", {}, event::PellamCallSettled { "nope", false }, false, true },
        { "approval", {}, event::Approval { "a1", "Bash", input, "command", std::nullopt }, true, false },
        { "approval settled", {}, event::ApprovalSettled { "a1", true, "person", std::nullopt }, true, false },
    };
    for (auto& c : cases) {
        TurnActivity activity;
        for (auto& kind : c.before)
            activity.update(kind);
        auto folded = activity.update(c.kind);
        EXPECT_EQ(folded.changed, c.changed) << c.name;
        EXPECT_EQ(folded.step_event, c.step_event) << c.name;
    }
}

// The activity keeps 128 steps. With 129 added, t0 drops out and t1 comes first, which puts t5 at
// index 4.
TEST(TurnActivity, StepsKeepTheirPlaceAndTheNewest128)
{
    TurnActivity activity;
    for (int i = 0; i < 129; ++i)
        activity.update(event::Step { "t" + std::to_string(i), "Read", ampora::json::Value::object() });
    ASSERT_EQ(activity.steps().size(), 128u);
    EXPECT_EQ(activity.steps().front().id, "t1");

    // The true flag marks a failure, so the status becomes "error" and the text is kept as the
    // step's output.
    activity.update(event::StepDone { "t5", true, "boom" });
    EXPECT_EQ(activity.steps()[4].status, "error");
    EXPECT_EQ(activity.steps()[4].output, "boom");
    // The same id again reuses the slot at index 4: tool and detail are replaced, the status
    // returns to "running" and the old output is cleared.
    activity.update(event::Step { "t5", "Write", { { "file_path", "a" } } });
    EXPECT_EQ(activity.steps()[4], (ToolStep { "t5", "Write", "{\n  \"file_path\": \"a\"\n}", "running", {} }));

    // An empty array as input gives an empty detail, as an empty object does.
    activity.update(event::PellamCall { "c", "open_energy_snapshot", ampora::json::Value::array() });
    EXPECT_EQ(activity.steps().back().detail, "");
    // A settled call carries no text, so the step ends as "done" with no output.
    activity.update(event::PellamCallSettled { "c", false });
    EXPECT_EQ(activity.steps().back().status, "done");
    EXPECT_FALSE(activity.steps().back().output);
}

// Counts are in characters, not bytes: 1000 rounds of five characters make 5000, though the string
// is 6000 bytes long. Only the last 2000 characters are kept as reply text, and they must be an
// exact tail of the stream.
TEST(TurnActivity, TextIsCountedInCharactersAndKeptToItsEnd)
{
    TurnActivity activity;
    std::string stream;
    // The literal is split because c and d are hex digits; joined on, they would be read as part
    // of the escape before them.
    for (int i = 0; i < 1000; ++i)
        stream += "ab\xc3\xa9"
                  "cd"; // five characters, six bytes
    activity.update(event::TextDelta { "b1", stream });
    EXPECT_EQ(activity.characters(), 5000u);
    EXPECT_EQ(character_count(activity.reply_text()), 2000u);
    EXPECT_TRUE(stream.ends_with(activity.reply_text()));
    EXPECT_TRUE(activity.receiving());

    // A delta for another block starts over, so the count is 3 and not 5003.
    activity.update(event::TextDelta { "b2", "xyz" });
    EXPECT_EQ(activity.characters(), 3u);
    EXPECT_EQ(activity.reply_text(), "xyz");
    // This event reports a number of characters without the text itself; it adds to the count, 3 +
    // 10 = 13.
    activity.update(event::TextProgress { "b2", 10 });
    EXPECT_EQ(activity.characters(), 13u);
    // The finished text replaces the running count with its own length, six characters, and ends
    // the receiving state.
    activity.update(event::Text { "b2", "full \xc3\xa9" });
    EXPECT_EQ(activity.characters(), 6u);
    EXPECT_FALSE(activity.receiving());

    activity.update(event::Approval { "a", "Bash", {}, "command", std::nullopt });
    EXPECT_TRUE(activity.awaiting_approval());
    // The approval was refused here, and that clears the waiting state as well.
    activity.update(event::ApprovalSettled { "a", false, "person", std::nullopt });
    EXPECT_FALSE(activity.awaiting_approval());
}

// The formatted input is longer than 3000 characters and is cut to exactly 1200. An empty object
// or a bare string has no detail at all.
TEST(StepDetail, CutsAt1200Characters)
{
    ampora::json::Value input = { { "text", std::string(3000, 'x') } };
    EXPECT_EQ(character_count(step_detail(input)), 1200u);
    EXPECT_EQ(step_detail(ampora::json::Value::object()), "");
    EXPECT_EQ(step_detail("text"), "");
}

// Each row is one page of events with the reply and commentary it must give. Between them the rows
// cover where a reply comes from and which later end may override it.
TEST(CollectReply, ReplyRules)
{
    struct Case {
        const char* name;
        std::vector<EventKind> events;
        std::string reply;
        std::string commentary;
    };
    event::Ended completed { "completed", 0, std::nullopt };
    // Text blocks remain as commentary unless the last one matches the reply. In the first row
    // "thinking" differs from "Done." and stays; in the second "two " becomes the reply and is
    // taken out, leaving "one".
    std::vector<Case> cases = {
        { "ok with text",
            { event::Text { "b1", "thinking" }, event::Result { true, "success", "Done.", std::nullopt }, completed },
            "Ok:Done.", "thinking" },
        { "ok blank text takes the last block",
            { event::Text { "b1", "one" }, event::TextDelta { "b2", "two " },
                event::Result { true, "success", "  ", std::nullopt }, completed },
            "Ok:two ", "one" },
        { "ok without blocks", { event::Result { true, "success", std::nullopt, std::nullopt }, completed },
            "Ok:", "" },
        { "failed with text", { event::Result { false, "error_max_turns", "Too long", std::nullopt }, completed },
            "Err:Too long", "" },
        { "failed without text", { event::Result { false, "error_during_execution", std::nullopt, std::nullopt } },
            "Err:error_during_execution", "" },
        { "stopped after a result",
            { event::Result { true, "success", "Done.", std::nullopt }, event::TextDelta { "b", "more" },
                event::Ended { "stopped", std::nullopt, std::nullopt } },
            "Err:Turn stopped.", "more" },
        { "shutdown keeps the reply",
            { event::Result { true, "success", "Done.", std::nullopt },
                event::Ended { "shutdown", std::nullopt, std::nullopt } },
            "Ok:Done.", "" },
        { "shutdown without reply", { event::Ended { "shutdown", std::nullopt, std::nullopt } }, "Err:Turn stopped.",
            "" },
        { "silent end", { event::Ended { "silent", std::nullopt, std::nullopt } }, "Err:Agent turn ended: silent", "" },
        { "end with detail", { event::Ended { "limit", 1, "Too many steps." } }, "Err:Too many steps.", "" },
        { "failure kept over detail",
            { event::Result { false, "x", "Bad", std::nullopt }, event::Ended { "crashed", 1, "detail" } }, "Err:Bad",
            "" },
        { "ok replaced by detail",
            { event::Result { true, "success", "Fine", std::nullopt }, event::Ended { "crashed", 1, "detail" } },
            "Err:detail", "" },
        { "no result", { event::Text { "b", "hello" }, completed }, "Err:The CLI ended without a result.", "hello" },
    };
    for (auto& c : cases) {
        // All the events go into a single page, which is thereby also the last. A row without an
        // end event therefore still finishes.
        ScriptedRun run { { c.events } };
        auto collected = collect(run);
        EXPECT_EQ(reply_text(collected.transcript), c.reply) << c.name;
        EXPECT_EQ(collected.transcript.commentary, c.commentary) << c.name;
    }
}

TEST(CollectReply, FollowsPagesAndSendsProgressOncePerPage)
{
    ampora::json::Value input = { { "command", "ls" } };
    ScriptedRun run { {
        { event::Started { "s", std::nullopt }, event::Step { "t1", "Bash", input } },
        {},
        { event::TextDelta { "b", "He" }, event::TextDelta { "b", "llo" },
            event::ReasoningSummary { "r1", "First", false }, event::ReasoningSummary { "r2", "Second", false } },
        { event::Result { true, "success", "Hello", std::nullopt }, event::Ended { "completed", 0, std::nullopt } },
    } };
    auto collected = collect(run);
    // The first page holds events 1 and 2, the second none, the third 3 to 6. The requests
    // therefore start after 0, 2, 2 and 6.
    EXPECT_EQ(run.asked_after, (std::vector<uint64_t> { 0, 2, 2, 6 }));
    // Four pages give two messages: the empty page changes nothing, and neither do the result and
    // the end on the last page.
    ASSERT_EQ(collected.messages.size(), 2u);
    // Steps are listed because this page had a step event. There is no reasoning yet, so that key
    // is left out.
    EXPECT_EQ(ampora::json::write(collected.messages[0]),
        R"({"steps":[{"id":"t1","tool":"Bash","detail":"{\n  \"command\": \"ls\"\n}","status":"running"}],)"
        R"("replyText":"","characters":0,"awaitingApproval":false,"receiving":false})");
    // Both deltas arrive in one message, already joined. The steps are left out since none moved
    // in this page, and the two reasoning parts are separated by a blank line.
    EXPECT_EQ(ampora::json::write(collected.messages[1]),
        R"({"replyText":"Hello","reasoning":"First\n\nSecond","characters":5,"awaitingApproval":false,)"
        R"("receiving":true})");
    // One pause follows each message; pages without a change are followed by the next request
    // directly.
    EXPECT_EQ(collected.pauses, 2);
    // No event settled t1, so its status turns from "running" to "unconfirmed". The commentary is
    // empty because the only block equals the reply.
    EXPECT_EQ(ampora::json::write(collected.transcript.to_json()),
        R"({"reply":{"Ok":"Hello"},"steps":[{"id":"t1","tool":"Bash","detail":"{\n  \"command\": \"ls\"\n}",)"
        R"("status":"unconfirmed"}],"commentary":"","reasoning":"First\n\nSecond"})");
}

// With no pages scripted, the very first request fails, before any progress could be sent.
TEST(CollectReply, AHostErrorIsTheReply)
{
    ScriptedRun run;
    run.error_at_end = "unknown_run";
    auto collected = collect(run);
    EXPECT_EQ(reply_text(collected.transcript), "Err:unknown_run");
    EXPECT_TRUE(collected.messages.empty());
}

}
}

// Tests of the Codex turn reader: lines in, outcomes out, for each state of the conversation.
#include "agent/adapters/codex/codex_reader.h"

#include "agent/adapters/codex/codex_lines.h"

#include <gtest/gtest.h>

using namespace pellam_agent;
using ampora::json::Value;

namespace {

// Feeds single server lines to a reader and compares the outcomes as readable texts, in order. The
// answers below are the happy path of the handshake, and the fixture's started replays them up to
// the id "turn-1". A judge function and a small command rule replace the real policy, so expected
// decisions follow from the paths and commands in each test. Tests that skip started check what
// the reader does before it knows its thread or turn.
constexpr const char* thread = "0b5a3c2e-1111-4222-8333-444455556666";
// Version 0.172.3 is accepted, while the failure cases below show 0.173.0 refused: the patch
// number may differ, the minor number may not.
const std::string version_answer = R"j({"id":1,"result":{"userAgent":"pellam-test/0.172.3 (Linux)"}})j";
// The thread id has to be a UUID, or the reader would end the turn at this answer.
const std::string thread_answer
    = std::string(R"({"id":2,"result":{"model":"gpt-x","thread":{"id":")") + thread + R"("}}})";
// Codex's layers for a project whose own folder it keeps out.
const std::string layers_answer
    = R"({"id":6,"result":{"config":{},"layers":[{"name":{"type":"sessionFlags"},"config":{}},)"
      R"({"name":{"type":"project","dotCodexFolder":"/p/.codex"},"config":{},"disabledReason":"untrusted"},)"
      R"({"name":{"type":"user","file":"/h/config.toml"},"config":{}}]}})";

// Puts the kind and, if there is one, the target into the text, as in "ask outside /q".
std::string shown_decision(const std::optional<policy::Decision>& decision)
{
    if (!decision)
        return "none";
    if (std::holds_alternative<policy::Allow>(*decision))
        return "allow";
    if (auto* refused = std::get_if<policy::Refuse>(&*decision))
        return "refuse " + refused->message;
    if (auto* ask = std::get_if<policy::Ask>(&*decision))
        return "ask " + ask->kind + (ask->target ? " " + *ask->target : "");
    return "other";
}

// Each outcome as one readable line.
std::vector<std::string> shown(const std::vector<run::Outcome>& outcomes)
{
    std::vector<std::string> lines;
    for (const auto& outcome : outcomes) {
        if (auto* event = std::get_if<run::outcome::Event>(&outcome)) {
            std::string line;
            run::append_event_line(line, run::AgentEvent { 0, 0, event->kind });
            // The cut removes the 18 characters before "type", where every expected text begins.
            // The two zeros passed above keep that front at a fixed length; a change to it would
            // shift all event texts.
            lines.push_back(std::string(event->needs_decision ? "gated " : "event ") + line.substr(18));
        } else if (auto* send = std::get_if<run::outcome::Send>(&outcome)) {
            lines.push_back("send " + send->line);
        } else if (auto* start = std::get_if<run::outcome::TurnStart>(&outcome)) {
            lines.push_back("start " + start->line);
        } else if (auto* interrupt = std::get_if<run::outcome::Interrupt>(&outcome)) {
            lines.push_back("interrupt " + interrupt->line);
        } else if (auto* ask = std::get_if<run::outcome::Permission>(&outcome)) {
            // The reply is always rendered as allowed, whatever the decision. That is why a
            // refused question still ends with "accept" in the expected texts: the part after the
            // bar tests the id and the form of the answer, not the verdict.
            lines.push_back("ask " + ask->tool + " " + ampora::json::write_sorted(ask->input) + " "
                + shown_decision(ask->decision) + (ask->decides_step ? " step " + *ask->decides_step : "") + " | "
                + ask->reply.line(true, Value(), ""));
        }
    }
    return lines;
}

// The judge stands in for the permission policy: writes under "/p" are edits, others outside.
policy::Decision judge(const std::string& tool, const Value& input, const std::filesystem::path&)
{
    std::string path = input.value("file_path", "");
    // This comes before the folder checks, so a path such as "/p/.pellam/x" is refused although it
    // lies under "/p/".
    if (tool == "Write" && path.find(".pellam") != std::string::npos)
        return policy::Refuse { "Pellam keeps its own data folder to itself." };
    // The target is the parent folder: "/q/b.md" gives "outside" with "/q".
    if (tool == "Write" && !path.starts_with("/p/"))
        return policy::Ask { "outside", std::filesystem::path(path).parent_path().string() };
    if (tool == "Write")
        return policy::Ask { "edit", std::nullopt };
    // Tools other than "Write" are allowed, so any other verdict on a tool call must come from the
    // reader itself.
    return policy::Allow {};
}

// GoogleTest builds a new fixture for each test, so no thread, turn or open step carries over. The
// thread line is a plain marker, as the reader passes it on without looking inside, and one
// command alone is allowed without a question.
class CodexReaderTest : public ::testing::Test {
protected:
    codex::CodexReader m_reader { "/p", "Hello", "THREAD-LINE", judge,
        [](std::string_view command, std::string_view) -> policy::Decision {
            if (command == "cat a.csv")
                return policy::Allow {};
            return policy::Ask { "command", std::nullopt };
        } };

    std::vector<std::string> read(std::string_view line) { return shown(m_reader.read(line)); }

    // Through the thread answer and the turn id.
    void started()
    {
        (void)read(version_answer);
        (void)read(thread_answer);
        (void)read(layers_answer);
        (void)read(R"({"id":3,"result":{"turn":{"id":"turn-1"}}})");
    }
};

}

TEST_F(CodexReaderTest, TheConversationStartsAsTheAnswersArrive)
{
    // Images and effort must be set before the thread answer is read, because the turn line is
    // built at that moment.
    m_reader.set_images({ "QQ==" });
    m_reader.set_effort("low");
    EXPECT_EQ(
        read(version_answer), (std::vector<std::string> { "send " + codex::initialized_line(), "start THREAD-LINE" }));
    // The thread answer does not start the turn yet. It reports the conversation and asks for the
    // configuration layers.
    EXPECT_EQ(read(thread_answer),
        (std::vector<std::string> {
            std::string(R"(event "type":"started","sessionId":")") + thread + R"(","model":"gpt-x"})",
            "start " + codex::layers_line("/p") }));
    EXPECT_EQ(read(layers_answer),
        (std::vector<std::string> { "start " + codex::turn_line(thread, "Hello", std::string("low"), { "QQ==" }) }));
    // A repeated answer starts nothing more.
    EXPECT_TRUE(read(layers_answer).empty());
    // Here the notification brings the turn id first, so the later answer with "turn-2" finds one
    // already stored.
    EXPECT_EQ(read(R"({"method":"turn/started","params":{"turn":{"id":"turn-1"}}})"),
        (std::vector<std::string> { "interrupt " + codex::interrupt_line(thread, "turn-1") }));
    // The turn id is known once.
    EXPECT_TRUE(read(R"({"id":3,"result":{"turn":{"id":"turn-2"}}})").empty());
}

TEST_F(CodexReaderTest, AKeySignInComesBeforeTheThread)
{
    m_reader.set_api_key("sk-1");
    // The thread line is held back while the sign-in is open and follows in the next step, once
    // the answer confirms the type "apiKey".
    EXPECT_EQ(read(version_answer),
        (std::vector<std::string> { "send " + codex::initialized_line(), "start " + codex::key_sign_in_line("sk-1") }));
    EXPECT_EQ(read(R"({"id":5,"result":{"type":"apiKey"}})"), (std::vector<std::string> { "start THREAD-LINE" }));
}

TEST_F(CodexReaderTest, ATurnStartsOnlyWhenEveryProjectLayerIsDisabled)
{
    // A project layer in force, one of an unknown kind named by its folder, an answer without layers
    // or with a nameless layer, and a refused request all end the turn before it starts.
    const std::string in_force = "Codex would take rules or settings from the .codex folder of this Project, so "
                                 "Pellam did not start the turn.";
    const std::string unknown
        = "Codex did not say which settings it would use for this Project, so Pellam did not start the turn.";
    struct Case {
        std::string layers;
        std::optional<std::string> problem;
    };
    // An empty or null "disabledReason" does not count as disabled, so those layers are still in
    // force. System and user layers do not stop the turn, and neither does an empty list, which
    // differs from an answer that has no list.
    const Case cases[] = {
        { R"([{"name":{"type":"project","dotCodexFolder":"/p/.codex"},"config":{}}])", in_force },
        { R"([{"name":{"type":"project","dotCodexFolder":"/p/.codex"},"disabledReason":""}])", in_force },
        { R"([{"name":{"type":"folder","dotCodexFolder":"/.codex"},"disabledReason":null}])", in_force },
        { R"([{"config":{}}])", unknown },
        { R"({})", unknown },
        { R"([{"name":{"type":"system","file":"/etc/codex/config.toml"}},{"name":{"type":"user"}}])", std::nullopt },
        { R"([])", std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.layers);
        // The empty command judge is enough here, since none of these lines asks to run a command.
        // Calling it would throw.
        codex::CodexReader reader { "/p", "Hello", "THREAD-LINE", judge, {} };
        (void)reader.read(version_answer);
        (void)reader.read(thread_answer);
        auto outcomes = shown(reader.read(R"({"id":6,"result":{"layers":)" + test.layers + "}}"));
        // Each case must give exactly one outcome, so a failed check cannot also start the turn.
        ASSERT_EQ(outcomes.size(), 1u);
        if (test.problem)
            EXPECT_EQ(outcomes[0],
                std::string(R"(event "type":"result","ok":false,"subtype":"error","text":")") + *test.problem
                    + R"(","sessionId":")" + thread + R"("})");
        else
            EXPECT_EQ(outcomes[0], "start " + codex::turn_line(thread, "Hello", std::nullopt, {}));
    }
    codex::CodexReader reader { "/p", "Hello", "THREAD-LINE", judge, {} };
    (void)reader.read(version_answer);
    (void)reader.read(thread_answer);
    // A refused request ends the turn with the server's own message. The thread is already known
    // at this point, so the result carries its id.
    EXPECT_EQ(shown(reader.read(R"({"id":6,"error":{"message":"unknown method"}})")),
        (std::vector<std::string> { std::string(R"(event "type":"result","ok":false,"subtype":"error",)")
            + R"("text":"unknown method","sessionId":")" + thread + R"("})" }));
}

TEST_F(CodexReaderTest, FailedAnswersGiveOneFailedResult)
{
    // The shared front of each expected result. The texts also end with a null session id, because
    // no accepted thread answer comes before them.
    const std::string failed = R"(event "type":"result","ok":false,"subtype":"error","text":)";
    struct Case {
        const char* line;
        std::string text;
    };
    // The answers are read out of turn: on_answer goes by the id and does not ask for the earlier
    // steps. An error without a message gets a fixed text, and both sign-in failures give the same
    // text, so "bad key" does not reach the result.
    const Case cases[] = {
        { R"({"id":1,"result":{"userAgent":"codex/0.173.0"}})",
            "This agent needs Codex 0.172. This device has Codex 0.173.0. Install Codex 0.172 with npm install -g "
            "@openai/codex@0.172." },
        { R"({"id":1,"error":{"message":"no"}})", "no" },
        { R"({"id":1,"error":{"code":1}})", "Codex answered with an error." },
        { R"({"id":2,"result":{"thread":{}}})", "Codex did not start a conversation." },
        { R"({"id":2,"result":{"thread":{"id":"t-1"}}})",
            "Codex named its conversation in a way Pellam does not know." },
        { R"({"id":5,"result":{"type":"chatgpt"}})", "Codex could not use the configured OpenAI API key." },
        { R"({"id":5,"error":{"message":"bad key"}})", "Codex could not use the configured OpenAI API key." },
    };
    for (const auto& test : cases) {
        // A new reader for each case keeps one failure from influencing the next.
        codex::CodexReader reader { "/p", "Hello", "THREAD-LINE", judge, {} };
        EXPECT_EQ(shown(reader.read(test.line)),
            (std::vector<std::string> { failed + "\"" + test.text + "\",\"sessionId\":null}" }))
            << test.line;
    }
}

TEST_F(CodexReaderTest, LinesThatSayNothingGiveNothing)
{
    // In order: text that is no JSON, JSON that is no object, an id given as text, an id no step
    // uses, a notification the reader does not handle, and a message with neither method nor id.
    for (const char* line : { "not json", "[1]", R"({"id":"1","result":{}})", R"({"id":9,"result":{}})",
             R"({"method":"thread/tokenUsage","params":{}})", R"({"jsonrpc":"2.0"})" })
        EXPECT_TRUE(read(line).empty()) << line;
}

TEST_F(CodexReaderTest, StepsDeltasAndTheResult)
{
    started();
    EXPECT_EQ(read(R"({"method":"item/agentMessage/delta","params":{"itemId":"m1","delta":"Hel"}})"),
        (std::vector<std::string> { R"(event "type":"text-delta","block":"m1","delta":"Hel"})" }));
    // Item "r1" and summary index 2 together name the block "r1:2".
    EXPECT_EQ(
        read(R"({"method":"item/reasoning/summaryTextDelta","params":{"itemId":"r1","summaryIndex":2,"delta":"x"}})"),
        (std::vector<std::string> { R"(event "type":"reasoning-summary","block":"r1:2","text":"x","delta":true})" }));
    // The step shows the inner command, "cat a.csv", without the shell call wrapped around it.
    EXPECT_EQ(
        read(
            R"({"method":"item/started","params":{"item":{"id":"c1","type":"commandExecution","command":"/bin/zsh -c 'cat a.csv'"}}})"),
        (std::vector<std::string> {
            R"(event "type":"step","toolUseId":"c1","tool":"Shell","input":{"command":"cat a.csv"}})" }));
    // The status says "completed", but exit code 1 still marks the step as an error.
    EXPECT_EQ(
        read(
            R"({"method":"item/completed","params":{"item":{"id":"c1","type":"commandExecution","status":"completed","exitCode":1,"aggregatedOutput":"no"}}})"),
        (std::vector<std::string> { R"(event "type":"step-done","toolUseId":"c1","isError":true,"output":"no"})" }));
    // The first completion closed the step, so a second one for the same id is silent.
    EXPECT_TRUE(read(
        R"({"method":"item/completed","params":{"item":{"id":"c1","type":"commandExecution","status":"completed"}}})")
                    .empty());
    // The number 3 gives no event yet keeps its position, so the texts are blocks 1 and 2 and not
    // 0 and 1.
    EXPECT_EQ(
        read(R"({"method":"item/completed","params":{"item":{"id":"r1","type":"reasoning","summary":[3,"a","b"]}}})"),
        (std::vector<std::string> { R"(event "type":"reasoning-summary","block":"r1:1","text":"a","delta":false})",
            R"(event "type":"reasoning-summary","block":"r1:2","text":"b","delta":false})" }));
    EXPECT_EQ(read(R"({"method":"item/completed","params":{"item":{"id":"m1","type":"agentMessage","text":"Done."}}})"),
        (std::vector<std::string> { R"(event "type":"text","block":"m1","text":"Done."})" }));
    (void)read(R"({"method":"item/completed","params":{"item":{"id":"m2","type":"agentMessage","text":"  "}}})");
    // The turn is known as "turn-1" since started, so the end of another turn must not end this
    // one.
    EXPECT_TRUE(read(R"({"method":"turn/completed","params":{"turn":{"id":"other","status":"completed"}}})").empty());
    // The blank message "m2" came last, but the result keeps "Done." from "m1".
    EXPECT_EQ(read(R"({"method":"turn/completed","params":{"turn":{"id":"turn-1","status":"completed"}}})"),
        (std::vector<std::string> {
            std::string(R"(event "type":"result","ok":true,"subtype":"success","text":"Done.","sessionId":")") + thread
            + "\"}" }));
}

TEST_F(CodexReaderTest, AFailedTurnNamesTheLastErrorThatWillNotBeRetried)
{
    // An error notification gives no outcome of its own. It is stored until the turn ends, and
    // without "willRetry" it counts as final.
    EXPECT_TRUE(read(R"({"method":"error","params":{"error":{"message":"quota"}}})").empty());
    (void)read(R"({"method":"error","params":{"willRetry":true,"error":{"message":"blip"}}})");
    // The retried "blip" did not replace "quota". No turn id was heard in this test, so the id "x"
    // is accepted, and the session id is null because no thread was started.
    EXPECT_EQ(read(R"({"method":"turn/completed","params":{"turn":{"id":"x","status":"failed"}}})"),
        (std::vector<std::string> {
            R"(event "type":"result","ok":false,"subtype":"error","text":"quota","sessionId":null})" }));
    (void)read(R"({"method":"error","params":{}})");
    // An interrupted turn is not ok but carries no text, as error messages are looked up just for
    // failed turns.
    EXPECT_EQ(read(R"({"method":"turn/completed","params":{"turn":{"status":"interrupted"}}})"),
        (std::vector<std::string> {
            R"(event "type":"result","ok":false,"subtype":"interrupted","text":null,"sessionId":null})" }));
}

TEST_F(CodexReaderTest, ServerRequestsBecomeDecidedQuestionsOrAnswers)
{
    started();
    // The text stops inside the "threadId" value. Each case below closes the quote and adds its
    // own members.
    std::string command
        = R"({"id":7,"method":"item/commandExecution/requestApproval","params":{"threadId":")" + std::string(thread);
    // The null "reason" is left out of the input and "environmentId" is kept. The allowed command
    // still comes out as a question, with its verdict attached.
    EXPECT_EQ(
        read(command + R"(","kind":"command","command":"cat a.csv","cwd":"/p","reason":null,"environmentId":"e"}})"),
        (std::vector<std::string> {
            R"(ask Shell {"command":"cat a.csv","cwd":"/p","environmentId":"e"} allow | {"id":7,"jsonrpc":"2.0","result":{"decision":"accept"}})" }));
    // Without the kind "command" the request is declined at once, and the command judge is not
    // consulted.
    EXPECT_EQ(read(command + R"(","command":"rm -rf /"}})"),
        (std::vector<std::string> { R"(send {"id":7,"jsonrpc":"2.0","result":{"decision":"decline"}})" }));
    // The empty permissions object grants nothing, and no question is raised.
    EXPECT_EQ(read(R"({"id":8,"method":"item/permissions/requestApproval","params":{}})"),
        (std::vector<std::string> { R"(send {"id":8,"jsonrpc":"2.0","result":{"permissions":{},"scope":"turn"}})" }));
    // A method the reader does not know still gets an answer, under the request's own text id.
    EXPECT_EQ(read(R"({"id":"x","method":"item/tool/call","params":{}})"),
        (std::vector<std::string> { "send " + codex::refusal(Value("x")) }));
    // Another thread's requests are declined whatever they ask.
    EXPECT_EQ(
        read(
            R"({"id":9,"method":"item/commandExecution/requestApproval","params":{"threadId":"other","kind":"command","command":"cat a.csv"}})"),
        (std::vector<std::string> { R"(send {"id":9,"jsonrpc":"2.0","result":{"decision":"decline"}})" }));
    // An elicitation is declined with "action", where the command request above needs "decision".
    EXPECT_EQ(read(R"({"id":9,"method":"mcpServer/elicitation/request","params":{"threadId":"other"}})"),
        (std::vector<std::string> { R"(send {"id":9,"jsonrpc":"2.0","result":{"action":"decline"}})" }));
    // A notification expects no answer, so one from another thread is simply dropped.
    EXPECT_TRUE(read(R"({"method":"item/started","params":{"threadId":"other","item":{"id":"z","type":"webSearch"}}})")
                    .empty());
}

TEST_F(CodexReaderTest, ToolCallElicitationsAreJudgedOnlyForOwnNamedTools)
{
    // Ends inside the server name, so each case chooses the server first. These requests name no
    // thread and therefore work before one is started.
    const std::string front = R"({"id":11,"method":"mcpServer/elicitation/request","params":{"serverName":")";
    const std::string reply = R"( | {"id":11,"jsonrpc":"2.0","result":{"action":"accept"}})";
    EXPECT_EQ(
        read(front
            + R"(pellam","_meta":{"codex_approval_kind":"mcp_tool_call","tool_name":"open_energy_snapshot","tool_params":{"id":1}}}})"),
        (std::vector<std::string> { R"(ask mcp__pellam__open_energy_snapshot {"arguments":{"id":1}} allow)" + reply }));
    // The judge would allow this tool, so the "other" question shows that a bare prefix does not
    // reach it.
    EXPECT_EQ(read(front + R"(pellam","_meta":{"codex_approval_kind":"mcp_tool_call"}}})"),
        (std::vector<std::string> { R"(ask mcp__pellam__ {"arguments":null} ask other)" + reply }));
    // The server name is checked first, so this call is refused although the judge would allow it.
    EXPECT_EQ(read(front + R"(other","_meta":{"codex_approval_kind":"mcp_tool_call","tool_name":"x"}}})"),
        (std::vector<std::string> {
            R"(ask mcp__pellam__x {"arguments":null} refuse Pellam answers only for its own tools.)" + reply }));
}

TEST_F(CodexReaderTest, FileChangesAreDecidedFromTheAnnouncedPaths)
{
    started();
    // The step is gated because a patch waits for its approval. The display text lists the two
    // paths but not the move target "/r/c.md".
    EXPECT_EQ(
        read(
            R"({"method":"item/started","params":{"item":{"id":"f1","type":"fileChange","changes":[{"path":"/p/a.md","kind":{"type":"add"}},{"path":"/q/b.md","kind":{"type":"update","move_path":"/r/c.md"}}]}}})"),
        (std::vector<std::string> {
            R"(gated "type":"step","toolUseId":"f1","tool":"ApplyPatch","input":{"file_path":"/p/a.md, /q/b.md"}})" }));
    const std::string reply = R"( | {"id":12,"jsonrpc":"2.0","result":{"decision":"accept"}})";
    // The input of the question does hold the move target, in sorted key order, so the person can
    // be shown the whole change.
    const std::string changes
        = R"({"changes":[{"kind":{"type":"add"},"path":"/p/a.md"},{"kind":{"move_path":"/r/c.md","type":"update"},"path":"/q/b.md"}]})";
    // "/p/a.md" alone would be an edit, but "/q/b.md" and "/r/c.md" lie outside. The first outside
    // folder, "/q", becomes the target.
    EXPECT_EQ(read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"f1"}})"),
        (std::vector<std::string> { "ask ApplyPatch " + changes + " ask outside /q step f1" + reply }));
    // The grant is refused even though "/p" is the project folder itself.
    EXPECT_EQ(read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"f1","grantRoot":"/p"}})"),
        (std::vector<std::string> { "ask ApplyPatch " + changes
            + " refuse Pellam allows changes one patch at a time; it does not grant a folder. step f1" + reply }));
    // Nothing was announced under this id, so there is no path to judge. The question still names
    // the step it would decide.
    EXPECT_EQ(read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"unknown"}})"),
        (std::vector<std::string> {
            R"(ask ApplyPatch {"changes":[]} refuse Pellam cannot tell where this file would be written, so it is not written. Name the file with a plain path inside this Project. step unknown)"
            + reply }));
    (void)read(
        R"({"method":"item/started","params":{"item":{"id":"f2","type":"fileChange","changes":[{"path":"/p/.pellam/x"}]}}})");
    // The policy's refusal must come through with its own message, and the reader must not turn it
    // into an edit question.
    auto guarded = read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"f2"}})");
    ASSERT_EQ(guarded.size(), 1u);
    EXPECT_NE(guarded[0].find("refuse Pellam keeps its own data folder to itself."), std::string::npos);
    (void)read(
        R"({"method":"item/started","params":{"item":{"id":"f3","type":"fileChange","changes":[{"path":"/p/a.md"}]}}})");
    auto inside = read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"f3"}})");
    ASSERT_EQ(inside.size(), 1u);
    // A path inside the project still leads to a question, of the kind "edit".
    EXPECT_NE(inside[0].find(" ask edit step f3"), std::string::npos);
    // Once done, the item's changes are forgotten.
    (void)read(R"({"method":"item/completed","params":{"item":{"id":"f3","type":"fileChange","status":"completed"}}})");
    EXPECT_NE(
        read(R"({"id":12,"method":"item/fileChange/requestApproval","params":{"itemId":"f3"}})")[0].find("cannot tell"),
        std::string::npos);
}

TEST(CodexShownInput, StepsAreCutAndCardsAreWhole)
{
    // The sizes lie just beyond the limits: 700 characters against 600, and 60 changes against 50.
    std::string long_text(700, 'a');
    Value changes = Value::array();
    for (int i = 0; i < 60; ++i)
        changes.push_back(Value { { "path", long_text }, { "kind", { { "type", "add" } } } });
    Value input { { "command", long_text }, { "query", "q" }, { "file_path", "f" }, { "changes", changes },
        { "x", 1 } };
    // Texts inside the changes are cut as well as those at the top, and the unlisted member "x"
    // disappears.
    auto summary = codex::step_summary(input);
    EXPECT_EQ(summary["command"].get<std::string>().size(), 600u);
    EXPECT_EQ(summary["changes"].size(), 50u);
    EXPECT_EQ(summary["changes"][0]["path"].get<std::string>().size(), 600u);
    EXPECT_FALSE(summary.contains("x"));
    // The card cuts nothing, since a person must see all they approve. It leaves out "query" and
    // "file_path", which belong to the step display.
    auto card = codex::approval_input(input);
    EXPECT_EQ(card["command"].get<std::string>().size(), 700u);
    EXPECT_EQ(card["changes"].size(), 60u);
    EXPECT_FALSE(card.contains("query"));
    EXPECT_FALSE(card.contains("file_path"));
}

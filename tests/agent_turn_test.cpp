// Turns through the agent host with the stand-in agent program: events paged live, approvals,
// end reasons, limits, the stop's escalation, the key hand-over and read-back after a restart.
#include "agent/host/mcp_session.h"
#include "tests/fakes/agent_turn_fixture.h"

#include <csignal>
#include <thread>

namespace pellam_agent::testing {
namespace {

TEST_F(AgentTurn, PagesEventsLiveAndCompletes)
{
    scenario({ "expect 2000", started_line(), text_line("hello"), result_line(true), "drain" });
    auto answer = start(spec());
    ASSERT_TRUE(answer.has_value()) << answer.error().message;
    EXPECT_FALSE(answer->already_running);
    auto events = follow("turn-1");
    ASSERT_EQ(events.size(), 4u);
    // Sequence numbers start at 1 and have no gaps, so an event's place in the list gives its
    // number.
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].seq, i + 1);
    EXPECT_EQ(std::get<run::event::Text>(events[1].kind).text, "hello");
    auto end = ending(events);
    // The successful result line makes this "completed"; a program that exits with 0 without one
    // ends as "exited", as the end-reason cases below show.
    EXPECT_EQ(end.reason, "completed");
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.detail, std::nullopt);

    EXPECT_TRUE(recorded(1, R"(stdin {"open":true})"));
    // The program saw its input end while it was still reading, so the host closes the input once
    // the turn has its result.
    EXPECT_TRUE(recorded(1, "stdin-eof"));
    EXPECT_TRUE(recorded(1, std::string("argv --session-id=") + session_id));
    EXPECT_TRUE(recorded(1, "cwd " + (home.path() / "project").string()));
    // The exit revoked the token and took the tool-endpoint file away.
    EXPECT_FALSE(fsys::exists(home.path() / "data" / "agent" / "mcp" / "turn-1.json"));

    // A second start of the registered id starts nothing.
    auto again = start(spec());
    // The finished run is still registered under its id. A repeated request is therefore answered
    // as a success with already_running set, not as an error.
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->already_running);
}

TEST_F(AgentTurn, RefusedRequestsFailBeforeAnythingStarts)
{
    struct Case {
        std::string run_id;
        std::string session;
        Harness harness;
        run::AccessMode access;
        std::string message;
    };
    // The first and last cases differ in access mode alone, which shows that the Bash check comes
    // before the general refusal of Codex. Run ids become file names such as turn-1.json, so a
    // slash or a dot is refused. The id of 81 letters fails on its length, though the message
    // speaks only of characters.
    std::vector<Case> cases {
        { "t", session_id, Harness::Codex, run::AccessMode::Bash, "Sandboxed Bash requires Claude Code." },
        { "../x", session_id, Harness::Claude, run::AccessMode::Ask, "the run id must be letters, digits or '-'" },
        { "a.b", session_id, Harness::Claude, run::AccessMode::Ask, "the run id must be letters, digits or '-'" },
        { std::string(81, 'a'), session_id, Harness::Claude, run::AccessMode::Ask,
            "the run id must be letters, digits or '-'" },
        { "t", "not-a-uuid", Harness::Claude, run::AccessMode::Ask, "the session id must be a UUID" },
        { "t", session_id, Harness::Codex, run::AccessMode::Ask, "Codex turns cannot be started by this build yet." },
    };
    for (auto& c : cases) {
        // Each case overwrites these fields of an otherwise valid spec, so the refusal can come
        // only from them.
        auto turn = spec(c.run_id);
        turn.session.id = c.session;
        turn.harness = c.harness;
        turn.access = c.access;
        auto answer = start(turn);
        ASSERT_FALSE(answer.has_value()) << c.message;
        EXPECT_EQ(answer.error().message, c.message);
    }
    // A refused start must not leave its id registered, or a corrected request with the same id
    // would be taken for a repeat.
    EXPECT_EQ(host->run("t").error().message, "unknown_run");
    EXPECT_EQ(scenarios, 0);
    // The first program to run would write this record.
    EXPECT_FALSE(fsys::exists(program.string() + ".record.1"));

    // A stop can overtake its own start. It is remembered for an id the host has not seen yet, and
    // the start that follows is refused.
    host->stop("early");
    EXPECT_EQ(start(spec("early")).error().message, "the turn was stopped before it started");
}

TEST_F(AgentTurn, EndReasonsDetailsAndBrokenOutput)
{
    struct Case {
        std::vector<std::string> lines;
        std::string reason;
        // Empty where a signal ended the program, since it then has no exit code.
        std::optional<int32_t> exit_code;
        std::optional<std::string> detail;
        // Number of text events that must survive around the damaged or unfinished output.
        size_t texts;
    };
    // The detail is the last line of the error output without its colour codes: "first" is passed
    // over and the escaped "last words" comes out plain. The partial line has no line feed, yet
    // the end of the output completes it and its text counts. After the huge line the program is
    // stopped, so the text behind it is not stored and the five-second sleep is cut short.
    std::vector<Case> cases {
        { { "exit 2" }, "exited", 2, std::nullopt, 0 },
        { { result_line(false), "stderr first", "stderr \x1b[31mlast words\x1b[0m", "exit 1" }, "failed", 1,
            "last words", 0 },
        { { "crash" }, "exited", std::nullopt, std::nullopt, 0 },
        // A broken character costs only itself; CR LF and non-JSON lines are taken in stride.
        { { "invalid-utf8 garbage", "say not json\r", text_line("after") + "\r", "exit 0" }, "exited", 0, std::nullopt,
            1 },
        { { R"(partial {"event":{"seq":0,"atMs":0,"type":"text","block":"b","text":"no lf"}})" }, "exited", 0,
            std::nullopt, 1 },
        { { "huge 2000000", text_line("never"), "sleep 5000" }, "exited", std::nullopt,
            std::string(run::line_too_long_detail), 0 },
    };
    // 1 << 20 is 1,048,576, about half of the 2,000,000 in the huge case and far above the other
    // lines, so one setting serves all the cases.
    settings->longest_output_line = 1 << 20;
    int n = 0;
    for (auto& c : cases) {
        scenario(c.lines);
        // Finished runs stay registered, so a reused id would start nothing and page the earlier
        // case's events.
        std::string id = "end-" + std::to_string(++n);
        ASSERT_TRUE(start(spec(id)).has_value());
        auto events = follow(id);
        auto end = ending(events);
        EXPECT_EQ(end.reason, c.reason) << id;
        EXPECT_EQ(end.exit_code, c.exit_code) << id;
        EXPECT_EQ(end.detail, c.detail) << id;
        EXPECT_EQ(count<run::event::Text>(events), c.texts) << id;
    }
}

TEST_F(AgentTurn, TheEndWaitsForTheLastLinesBeforeTheExit)
{
    // No settling time: the exit is seen while most of the output is still unread.
    settings->exit_settle = std::chrono::nanoseconds(0);
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back(text_line("line " + std::to_string(i)));
    // The result comes after the 400 texts. An end decided at the moment of the exit would miss it
    // and give "exited" instead of "failed".
    lines.push_back(result_line(false));
    lines.push_back("exit 1");
    // Whether the exit or the output is noticed first varies from run to run, so the race is tried
    // three times.
    for (int round = 0; round < 3; ++round) {
        scenario(lines);
        std::string id = "drained-" + std::to_string(round);
        ASSERT_TRUE(start(spec(id)).has_value());
        auto events = follow(id);
        EXPECT_EQ(ending(events).reason, "failed") << id;
        EXPECT_EQ(count<run::event::Text>(events), 400u) << id;
    }
}

TEST_F(AgentTurn, ApprovalsSettleByPersonTimeoutStopAndCredential)
{
    // The id here is the program's own name for its request. The host gives the approval another
    // id, which the person's answer uses, and puts the program's id back into the line it writes
    // to it.
    auto permission = [](const std::string& id, const std::string& tool) {
        return R"(say {"permission":")" + id + R"(","tool":")" + tool + R"(","input":{"command":"ls"}})";
    };
    // The person allows.
    scenario({ "expect 2000", permission("r1", "Bash"), "expect 5000", "exit 0" });
    ASSERT_TRUE(start(spec("ask-1")).has_value());
    auto views = wait_for_approvals(1);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].run_id, "ask-1");
    EXPECT_EQ(views[0].agent, "Claude Code");
    EXPECT_EQ(views[0].reason, "command");
    // With the default wait an approval stays open for 300,000 ms, which is five minutes.
    EXPECT_EQ(views[0].expires_at_ms, views[0].at_ms + 300'000);
    auto run = host->run("ask-1").value();
    EXPECT_TRUE(run->answer_approval(views[0].approval_id, true, false).has_value());
    // An approval settles once. Even a second answer that agrees with the first gets an error, so
    // the program is not answered twice.
    EXPECT_EQ(run->answer_approval(views[0].approval_id, true, false).error().message, "already_settled");
    auto events = follow("ask-1");
    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"r1","allowed":true,"input":{"command":"ls"}})"));
    auto settled = std::ranges::find_if(
        events, [](const auto& e) { return std::holds_alternative<run::event::ApprovalSettled>(e.kind); });
    ASSERT_NE(settled, events.end());
    EXPECT_TRUE(std::get<run::event::ApprovalSettled>(settled->kind).allowed);
    EXPECT_EQ(std::get<run::event::ApprovalSettled>(settled->kind).by, "person");

    // Nobody answers in time.
    settings->approval_wait = 300ms;
    // The program waits up to 5000 ms for its answer, well beyond the 300 ms wait, so it is still
    // there to receive the refusal.
    scenario({ "expect 2000", permission("r2", "Bash"), "expect 5000", "exit 0" });
    ASSERT_TRUE(start(spec("ask-2")).has_value());
    events = follow("ask-2");
    // The first argument is the number of the program's run: this is the second start of the test.
    // The timeout sends the program the refusal text held in person_refusal, and only the event's
    // `by` tells the cases apart.
    EXPECT_TRUE(recorded(2,
        std::string(R"(stdin {"answer":"r2","allowed":false,"message":")") + std::string(run::person_refusal) + "\"}"));
    ASSERT_EQ(count<run::event::ApprovalSettled>(events), 1u);
    settled = std::ranges::find_if(
        events, [](const auto& e) { return std::holds_alternative<run::event::ApprovalSettled>(e.kind); });
    EXPECT_EQ(std::get<run::event::ApprovalSettled>(settled->kind).by, "timeout");
    // Long enough that the stop below, and not the timeout, settles the next approval.
    settings->approval_wait = 5s;

    // A stop settles what is open.
    scenario({ "expect 2000", permission("r3", "Bash"), "expect 5000", "expect 5000", "exit 0" });
    ASSERT_TRUE(start(spec("ask-3")).has_value());
    ASSERT_EQ(wait_for_approvals(1).size(), 1u);
    // The approval is settled as "stopped" before the run itself ends, so nobody is left with an
    // open question for a run that is gone.
    host->stop("ask-3");
    events = follow("ask-3");
    settled = std::ranges::find_if(
        events, [](const auto& e) { return std::holds_alternative<run::event::ApprovalSettled>(e.kind); });
    ASSERT_NE(settled, events.end());
    EXPECT_EQ(std::get<run::event::ApprovalSettled>(settled->kind).by, "stopped");
    EXPECT_EQ(ending(events).reason, "stopped");

    // A key in a tool name is refused at once and leaves no event.
    scenario({ "expect 2000", permission("r4", std::string("Bash") + canary_key), "expect 5000", "exit 0" });
    // Passing the key to the start is what lets the host recognise it inside the tool name; the
    // earlier starts passed none.
    ASSERT_TRUE(start(spec("ask-4"), canary_key).has_value());
    events = follow("ask-4");
    EXPECT_TRUE(recorded(4,
        std::string(R"(stdin {"answer":"r4","allowed":false,"message":")") + std::string(run::credential_refusal)
            + "\"}"));
    // An approval event would carry the tool name, and the key with it, into the stored events.
    EXPECT_EQ(count<run::event::Approval>(events), 0u);
}

// Read is allowed, Narrow gets a narrower input, Deny is refused, Edit asks and is covered by an
// edit grant, which "remember" offers.
class RulesForTest final : public AccessRules {
public:
    // Only the tool's name decides, so each request in the test below picks its outcome by name.
    // Bash has no branch of its own and falls through to an ask of kind "other".
    policy::Decision decide(const std::string& tool, const ampora::json::Value&, const fsys::path&) const override
    {
        if (tool == "Read")
            return policy::Allow {};
        // This input replaces the one the program asked with: an empty object goes in and the path
        // comes back.
        if (tool == "Narrow")
            return policy::AllowWithInput { { { "path", "/narrowed" } } };
        if (tool == "Deny")
            return policy::Refuse { "no" };
        // The kind "edit" ties the three methods together: apply looks for it before using a
        // grant, and grant_for offers a grant for it alone.
        return policy::Ask { tool == "Edit" ? "edit" : "other", std::nullopt };
    }
    // Second step after decide. It turns an ask into an allow when the chat already holds an edit
    // grant, and passes any other decision on unchanged.
    AppliedDecision apply(const policy::Decision& decision, run::AccessMode,
        const std::vector<access::ChatGrant>& grants, const std::string&, const ampora::json::Value&,
        const fsys::path&) const override
    {
        // Null for a decision that is not an ask; the test for `ask` in the next expression comes
        // first, so it is not dereferenced then.
        auto* ask = std::get_if<policy::Ask>(&decision);
        bool covered = ask && ask->kind == "edit"
            && std::ranges::any_of(grants, [](const auto& g) { return std::holds_alternative<access::EditGrant>(g); });
        // "chat" names who settled the request and shows up as `by` in the settled event.
        if (covered)
            return { policy::Allow {}, "chat" };
        return { decision, std::nullopt };
    }
    // An empty result means the approval has nothing to remember, so its view carries no grant.
    std::optional<access::ChatGrant> grant_for(const std::string&, const ampora::json::Value&, const std::string& kind,
        const std::optional<std::string>&, const fsys::path&) const override
    {
        if (kind == "edit")
            return access::EditGrant {};
        return std::nullopt;
    }
};

TEST_F(AgentTurn, DecisionsRememberedGrantsAndOversizedInputs)
{
    settings->rules = std::make_shared<RulesForTest>();
    auto permission = [](const std::string& id, const std::string& tool, const std::string& input) {
        return R"(say {"permission":")" + id + R"(","tool":")" + tool + R"(","input":)" + input + "}";
    };
    // The text around the x's is 14 characters long, so the whole input is 262,145 bytes, one more
    // than 256 KiB.
    std::string huge = R"({"command":")" + std::string(262'145 - 14, 'x') + R"("})";
    // The program sends six requests without waiting between them, then reads six answers. The
    // order of the answers does not matter, as each names its request.
    scenario({ "expect 2000", permission("read", "Read", "{}"), permission("narrow", "Narrow", "{}"),
        permission("deny", "Deny", "{}"), permission("e1", "Edit", R"({"f":1})"),
        permission("e2", "Edit", R"({"f":2})"), permission("big", "Bash", huge), "expect 5000", "expect 5000",
        "expect 5000", "expect 5000", "expect 5000", "expect 5000", "exit 0" });
    ASSERT_TRUE(start(spec()).has_value());
    // Only e1, e2 and big wait for a person; read, narrow and deny are settled by the rules.
    auto views = wait_for_approvals(3);
    ASSERT_EQ(views.size(), 3u);
    auto run = host->run("turn-1").value();
    std::string e1, big;
    for (auto& view : views) {
        // Approval ids are made by the host, so the views are told apart by what they ask. The
        // second edit is left unanswered on purpose and its id is not kept.
        if (view.input == ampora::json::Value { { "f", 1 } }) {
            e1 = view.approval_id;
            ASSERT_TRUE(view.grant.has_value());
        }
        if (view.tool == "Bash") {
            big = view.approval_id;
            EXPECT_TRUE(view.too_large);
            EXPECT_FALSE(view.grant.has_value());
            // The view holds a summary in place of the oversized input.
            EXPECT_TRUE(view.input.contains("summary"));
        }
    }
    // The last argument asks to remember the answer. The resulting edit grant also settles e2,
    // which is already waiting, so nobody has to answer it.
    ASSERT_TRUE(run->answer_approval(e1, true, true).has_value());
    // The person says yes, yet the settled event below has allowed set to false: an input too
    // large to be shown in full cannot be allowed.
    ASSERT_TRUE(run->answer_approval(big, true, false).has_value());
    auto events = follow("turn-1");

    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"read","allowed":true,"input":{}})"));
    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"narrow","allowed":true,"input":{"path":"/narrowed"}})"));
    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"deny","allowed":false,"message":"no"})"));
    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"e1","allowed":true,"input":{"f":1}})"));
    EXPECT_TRUE(recorded(1, R"(stdin {"answer":"e2","allowed":true,"input":{"f":2}})"));
    // Only the request whose input was replaced leaves this event.
    EXPECT_EQ(count<run::event::StepNarrowed>(events), 1u);
    // Maps an approval id to whether it was allowed and by whom, with "+grant" added when the
    // answer left a grant.
    std::map<std::string, std::pair<bool, std::string>> settled;
    for (auto& event : events) {
        if (auto* s = std::get_if<run::event::ApprovalSettled>(&event.kind))
            settled[s->approval_id] = { s->allowed, s->by + (s->grant ? "+grant" : "") };
    }
    ASSERT_EQ(settled.size(), 3u);
    EXPECT_EQ(settled[e1], std::pair(true, std::string("person+grant")));
    EXPECT_EQ(settled[big], std::pair(false, std::string("person")));
    // This must be e2, the one approval whose id the test never kept.
    size_t by_chat = std::ranges::count_if(settled, [](const auto& e) { return e.second.second == "chat"; });
    EXPECT_EQ(by_chat, 1u);
}

TEST_F(AgentTurn, OpenCallsArePagedAndAnsweredAtTheStop)
{
    scenario({ "expect 2000", "expect 5000", "hang" });
    ASSERT_TRUE(start(spec()).has_value());
    auto run = host->run("turn-1").value();
    // The test plays the part of the tool's caller: the sender goes into the pending call and the
    // receiver waits here for the answer.
    auto [sender, receiver] = ampora::runtime::OneShot<run::ToolAnswer>::make();
    // The event's number is handed to the pending call, so a page can tie the open call to the
    // event that announced it.
    auto seq = run->push(run::event::PellamCall { "call-1", "ask_user", { { "q", "?" } } });
    auto pick_up = std::make_shared<ampora::runtime::WakeChannel>();
    run->open_call("call-1", run::PendingCall { "ask_user", { { "q", "?" } }, pick_up, seq, std::move(sender) });
    EXPECT_TRUE(run->waiting_on_someone());
    auto page = block_on(host->events("turn-1", 0, 0s)).value();
    ASSERT_EQ(page.calls.size(), 1u);
    EXPECT_EQ(page.calls[0].seq, seq);
    // Reading the page woke this channel, which tells the side that opened the call that it has
    // been picked up.
    EXPECT_TRUE(block_on(ampora::runtime::WakeChannel::wait(pick_up, 1s)));

    host->stop("turn-1");
    ampora::runtime::OneShotEnd end {};
    // The stop must answer the open call itself. Without that the caller would wait out its whole
    // limit for a run that is over.
    auto answer = block_on(receiver.wait(5s, end));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->text, "The answer was stopped.");
    EXPECT_TRUE(answer->is_error);
    EXPECT_EQ(ending(follow("turn-1")).reason, "stopped");
}

TEST_F(AgentTurn, StopsDuringTheStartAndAClosedInput)
{
    // A stop while the program is being looked for ends the run without a program.
    settings->find_program = [this](Harness) -> boost::asio::awaitable<FoundProgram> {
        // The stop is called from inside the search, so it falls between the registration and the
        // launch every time, with no sleeps to tune.
        host->stop("early");
        co_return FoundProgram { program, "/usr/bin:/bin", std::nullopt };
    };
    auto answer = start(spec("early"));
    // The start succeeds here, unlike one whose stop came first, because the run was already
    // registered; the stop shows as its ending.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(ending(follow("early")).reason, "stopped");
    EXPECT_EQ(scenarios, 0);
    EXPECT_FALSE(fsys::exists(program.string() + ".record.1"));

    // A program that cannot be found.
    settings->find_program = [](Harness) -> boost::asio::awaitable<FoundProgram> {
        co_return FoundProgram { std::nullopt, "",
            "Install Claude Code on this device. Then check the connection again." };
    };
    EXPECT_EQ(
        start(spec("missing")).error().message, "Install Claude Code on this device. Then check the connection again.");
    // The failed start takes its registration back, so the same id can be tried again once the
    // program is installed.
    EXPECT_EQ(host->run("missing").error().message, "unknown_run");

    // A program that closes its input while the opening lines are written: stopped with
    // "exited" at once, not at the opening limit.
    settings->find_program = [this](Harness) -> boost::asio::awaitable<FoundProgram> {
        co_return FoundProgram { program, "/usr/bin:/bin", std::nullopt };
    };
    // Ten seconds of limit and five of sleep both lie above the three seconds checked below, so
    // only noticing the closed input can pass.
    settings->opening_lines_limit = 10s;
    // Large enough that the write is still under way when the program closes its input.
    setup->opening = { std::string(300'000, 'x') };
    scenario({ "close-input", "sleep 5000" });
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(start(spec("closed")).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
    EXPECT_EQ(ending(follow("closed")).reason, "exited");
}

TEST_F(AgentTurn, AStepRunWithoutItsAnswerEndsTheRun)
{
    // The program marks step t1 as gated, asks for it, and reports it done without reading any
    // answer. The done event for a step still waiting on its permission is what ends the run.
    scenario({ "expect 2000",
        R"(say {"event":{"seq":0,"atMs":0,"type":"step","toolUseId":"t1","tool":"Bash","input":{}},"gated":true})",
        R"(say {"permission":"r1","tool":"Bash","input":{},"step":"t1"})",
        R"(say {"event":{"seq":0,"atMs":0,"type":"step-done","toolUseId":"t1","isError":false}})", "stderr own words",
        "sleep 5000" });
    ASSERT_TRUE(start(spec()).has_value());
    auto end = ending(follow("turn-1"));
    EXPECT_EQ(end.reason, "exited");
    // The host's own explanation takes the place of the last error line, "own words".
    EXPECT_EQ(end.detail, std::string(run::unallowed_step_detail));
}

TEST_F(AgentTurn, StopEscalatesToSigtermThenSigkill)
{
    struct Case {
        std::vector<std::string> lines;
        // The lower bound shows that the program was given its time to end, the upper one that the
        // next stage came promptly. The 900 ms of the second case lies below the 1000 ms SIGKILL
        // needs in the first, so SIGTERM must have ended it.
        std::chrono::milliseconds at_least, below;
    };
    std::vector<Case> cases {
        // Ignores the interrupt and SIGTERM: SIGKILL after both waits.
        { { "ignore-term", "expect 2000", started_line(), "expect 5000", "hang" }, 1000ms, 3000ms },
        // Ends at SIGTERM, after the first wait.
        { { "expect 2000", started_line(), "expect 5000", "hang" }, 300ms, 900ms },
    };
    int n = 0;
    for (auto& c : cases) {
        scenario(c.lines);
        std::string id = "stop-" + std::to_string(++n);
        ASSERT_TRUE(start(spec(id)).has_value());
        // The first event proves that the program is up and, in the first case, already ignores
        // SIGTERM. A stop before that would measure something else.
        auto page = block_on(host->events(id, 0, 5s));
        ASSERT_TRUE(page.has_value() && !page->events.empty());
        auto stopped_at = std::chrono::steady_clock::now();
        host->stop(id);
        auto end = ending(follow(id));
        auto took = std::chrono::steady_clock::now() - stopped_at;
        EXPECT_EQ(end.reason, "stopped");
        EXPECT_EQ(end.exit_code, std::nullopt);
        EXPECT_GE(took, c.at_least) << id;
        EXPECT_LT(took, c.below) << id;
        // The program is asked to stop through its input before any signal is sent.
        EXPECT_TRUE(recorded(n, R"(stdin {"interrupt":true})")) << id;
    }
}

TEST_F(AgentTurn, NothingTheProgramStartedOutlivesTheTurn)
{
    // A descendant in the program's group or in a session of its own; after the program's exit
    // or a stop.
    struct Case {
        std::string command;
        bool stopped;
    };
    // A detached descendant is outside the program's process group, so a signal to the group alone
    // would miss it.
    const Case cases[] = { { "grandchild", false }, { "detached-grandchild", false }, { "detached-grandchild", true } };
    int start_number = 0;
    for (const auto& c : cases) {
        std::string id = "left-" + std::to_string(++start_number);
        SCOPED_TRACE(id + " " + c.command);
        auto pid_file = home.path() / (id + ".pid");
        scenario({ c.command + " " + pid_file.string(), c.stopped ? "hang" : "exit 0" });
        ASSERT_TRUE(start(spec(id)).has_value());
        if (c.stopped) {
            // Waits up to two seconds for the descendant to exist; a stop before that would leave
            // no process to look for.
            for (int i = 0; i < 100 && !fsys::exists(pid_file); ++i)
                std::this_thread::sleep_for(20ms);
            host->stop(id);
        }
        EXPECT_EQ(ending(follow(id)).reason, c.stopped ? "stopped" : "exited");
        pid_t left = std::stoi(read_file(pid_file));
        // The file cannot be opened once the process is gone, and the text is then empty.
        auto stat_of = [left] {
            std::ifstream file("/proc/" + std::to_string(left) + "/stat");
            return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        };
        std::string state = stat_of();
        // Allows one second, 50 times 20 ms, for the process to go. In the stat line the state
        // letter follows the command name's closing bracket, so ") Z " marks a zombie.
        for (int i = 0; i < 50 && !state.empty() && state.find(") Z ") == std::string::npos; ++i) {
            std::this_thread::sleep_for(20ms);
            state = stat_of();
        }
        // Gone, or a zombie waiting for its new parent.
        EXPECT_TRUE(state.empty() || state.find(") Z ") != std::string::npos) << state;
        // Keeps a failed case from leaving a process behind on the machine.
        if (!state.empty() && state.find(") Z ") == std::string::npos)
            ::kill(left, SIGKILL);
    }
}

TEST_F(AgentTurn, LimitsStopSilentAndOverlongRuns)
{
    settings->silence_limit = 300ms;
    scenario({ "expect 2000", "hang" });
    ASSERT_TRUE(start(spec("quiet")).has_value());
    EXPECT_EQ(ending(follow("quiet")).reason, "silent");

    // Raised far out of reach, so that only the limit on the whole run can end the second program,
    // which is just as quiet.
    settings->silence_limit = 600s;
    settings->active_limit = 300ms;
    scenario({ "expect 2000", "hang" });
    ASSERT_TRUE(start(spec("long")).has_value());
    EXPECT_EQ(ending(follow("long")).reason, "too_long");
}

// Events stored without a line of the program's output (tool calls, approvals) count as heard too.
TEST_F(AgentTurn, StoredEventsKeepAQuietProgramFromBeingStoppedSilent)
{
    settings->silence_limit = 500ms;
    scenario({ "hang" });
    ASSERT_TRUE(start(spec("busy")).has_value());
    auto run = host->run("busy").value();
    // 30 events 50 ms apart take 1.5 seconds, three times the silence limit, while each gap is a
    // tenth of it.
    for (int i = 0; i < 30; ++i) {
        run->push(run::event::Text { "b", std::to_string(i) });
        std::this_thread::sleep_for(50ms);
    }
    // Had only the program's output counted, the run would have ended after the first 500 ms.
    EXPECT_FALSE(run->page(0).ended);
    auto events = follow("busy");
    EXPECT_EQ(count<run::event::Text>(events), 30u);
    // Once the pushes stop the limit applies again, so stored events put the silence off but do
    // not switch it off.
    EXPECT_EQ(ending(events).reason, "silent");
}

TEST_F(AgentTurn, AProgramThatNeverReadsIsStoppedAfterTheOpeningLimit)
{
    setup->opening = { std::string(200'000, 'x') };
    scenario({ "hang" });
    auto answer = start(spec());
    // The start still counts as a success; that the opening lines were never taken shows only in
    // the run's ending.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(ending(follow("turn-1")).reason, "exited");
}

TEST_F(AgentTurn, TheKeyGoesOnlyThroughItsDescriptor)
{
    // The program repeats the key on its error output and in a text event, the two ways it could
    // reach what the host stores.
    scenario({ "expect 2000", "key", "stderr key is " + std::string(canary_key), text_line(canary_key), "hang" });
    scenario({ "hang" });
    // The key is also put into the environment, and taken out again before the second start so
    // that the plain run has it from nowhere.
    setup->environment.push_back(std::string("ANTHROPIC_API_KEY=") + canary_key);
    ASSERT_TRUE(start(spec("keyed"), canary_key).has_value());
    setup->environment.pop_back();
    // Each start takes the next scenario number when it runs: one start at a time.
    for (int i = 0; i < 100 && record(1).empty(); ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(start(spec("plain")).has_value());
    auto page = block_on(host->events("keyed", 0, 5s));
    ASSERT_TRUE(page.has_value());
    auto run = host->run("keyed").value();

    // The record's argv lines show the command line; /proc shows it too while it runs.
    for (int i = 0; i < 50 && !recorded(1, std::string("key ") + canary_key); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(recorded(1, std::string("key ") + canary_key));
    for (auto& line : record(1)) {
        if (line.starts_with("argv ")) {
            EXPECT_EQ(line.find(canary_key), std::string::npos) << line;
        }
        // An open descriptor's link reads "socket:" and a number when it is a socket; the key
        // travels through number 3.
        if (line.starts_with("fd 3 ")) {
            EXPECT_NE(line.find("socket:"), std::string::npos) << line;
        }
    }
    // The plain program starts while the keyed one is alive. A socket among its descriptors would
    // mean that it had inherited the other run's key channel.
    for (auto& line : record(2))
        EXPECT_EQ(line.find("socket:"), std::string::npos) << line;

    host->stop("keyed");
    host->stop("plain");
    auto events = follow("keyed");
    follow("plain");
    auto log = read_file(home.path() / "data" / "agent" / "runs" / "keyed.jsonl");
    EXPECT_EQ(log.find(canary_key), std::string::npos);
    // Shows that the text event was stored with the key replaced, and that the check above did not
    // pass merely because the event was missing.
    EXPECT_NE(log.find("[redacted]"), std::string::npos);
    // With a key known the error output is not kept.
    EXPECT_EQ(ending(events).detail, std::nullopt);
}

TEST_F(AgentTurn, TheGateOpensForTheRunsTokenWhileItRuns)
{
    scenario({ "expect 2000", started_line(), "expect 10000", "exit 0" });
    ASSERT_TRUE(start(spec()).has_value());
    // The file exists only while the program runs, so it is read before the line that lets the
    // program finish.
    auto config = ampora::json::read(read_file(home.path() / "data" / "agent" / "mcp" / "turn-1.json")).value();
    std::string header = config["mcpServers"]["pellam"]["headers"]["Authorization"];
    // Skips the seven characters of "Bearer " in front of the token.
    std::string token = header.substr(7);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(config["mcpServers"]["pellam"]["url"], "http://127.0.0.1:9/mcp/turn-1");
    auto session = host->mcp("turn-1", token);
    ASSERT_TRUE(session);
    // Waits for the started event, so that it holds the first place and the two calls below follow
    // it.
    ASSERT_TRUE(block_on(host->events("turn-1", 0, 5s)).has_value());
    // A token opens only the run it was made for, and only when complete.
    EXPECT_FALSE(host->mcp("other", token));
    EXPECT_FALSE(host->mcp("turn-1", token.substr(1)));
    mcp::McpSession(session).record_call("c1", "find_energy", {});
    mcp::McpSession(session).record_call("c2", "find_energy", {});
    // The program's second expect takes this line, after which it exits and the run can end.
    EXPECT_TRUE(block_on(session->write_line("go on")));
    auto events = follow("turn-1");
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::get<run::event::Step>(events[1].kind).tool_use_id, "c1");
    EXPECT_EQ(std::get<run::event::Step>(events[2].kind).tool_use_id, "c2");
    EXPECT_EQ(events[2].seq, events[1].seq + 1);
    // Still registered, but its exit revoked the token.
    EXPECT_TRUE(host->run("turn-1").has_value());
    // The session lookup fails although the run can still be found, so it is the token that has
    // gone and not the run.
    EXPECT_FALSE(host->mcp("turn-1", token));
}

TEST_F(AgentTurn, ReadBackAfterARestartAndShutdownKillsWhatIgnoresIt)
{
    scenario({ "expect 2000", started_line(), text_line("kept"), "exit 0" });
    ASSERT_TRUE(start(spec("done")).has_value());
    auto live = follow("done");
    scenario({ "ignore-term", "expect 2000", started_line(), "hang" });
    ASSERT_TRUE(start(spec("stubborn")).has_value());
    // The event follows ignore-term in the scenario, so the shutdown meets a program that already
    // ignores SIGTERM.
    ASSERT_TRUE(block_on(host->events("stubborn", 0, 5s)).has_value());

    auto began = std::chrono::steady_clock::now();
    block_on(host->shutdown(300ms));
    // The program would hang for good, so ending within a second, with 300 ms of grace, means it
    // was killed.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    EXPECT_EQ(ending(follow("stubborn")).reason, "shutdown");

    // A new host over the same data folder knows nothing from memory, so what it pages for "done"
    // comes from the stored log.
    host = AgentHost::create(home.path() / "data", {}, settings);
    auto page = block_on(host->events("done", 0, 5s));
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->ended);
    ASSERT_EQ(page->events.size(), live.size());
    // Compared as written JSON, so every field that is stored has to survive the restart, not just
    // the text.
    EXPECT_EQ(ampora::json::write(run::event_json(page->events[1])), ampora::json::write(run::event_json(live[1])));
    EXPECT_EQ(block_on(host->events("never", 0, 0s)).error().message, "unknown_run");
}

}
}

// Project turns through the agent host with the stand-in agent program: the start with and
// without energy captures, refusals that leave nothing behind, the transcript live and read back,
// and a remembered command approval settling the next turn of the chat.
#include "agent/programs/random_id.h"
#include "agent/project/collect_reply.h"
#include "agent/project/turn_approvals.h"
#include "agent/project/turn_start.h"
#include "tests/fakes/agent_turn_fixture.h"
#include "tests/support/running_program.h"

#include <boost/asio/ip/tcp.hpp>

#include <sys/socket.h>

namespace pellam_agent::testing {
namespace {

namespace project_agent = quillon_lib::project_agent;
using ampora::json::Value;

// Keeps the description of every launch, then launches as the scenario setup does.
class RecordingSetup final : public ProgramSetup {
public:
    explicit RecordingSetup(std::shared_ptr<ScenarioSetup> inner)
        : m_inner(std::move(inner))
    {
    }
    // Grows together with endpoint_urls, one entry in both per prepare call, so the same index
    // means the same launch. A start refused before prepare leaves no entry.
    std::vector<run::TurnSpec> specs;
    std::vector<std::optional<std::string>> endpoint_urls;

    boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) override
    {
        // Recorded before the inner setup runs, so a launch that it fails is kept too.
        specs.push_back(context.spec);
        endpoint_urls.push_back(context.endpoint_url);
        co_return co_await m_inner->prepare(context);
    }

private:
    std::shared_ptr<ScenarioSetup> m_inner;
};

// A stand-in endpoint: accepts and closes connections until it is ended.
struct FakeEndpoint {
    // The counters and texts sit behind shared pointers because the launch function takes copies
    // of the pointers: the test then reads here what the host's copy of the endpoint did. They are
    // atomic since a launch or a stop may run on another thread than the test.
    std::shared_ptr<std::atomic<int>> launched = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> stopped = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::string> address = std::make_shared<std::string>();
    // The turn the endpoint was handed: run, project and session.
    std::shared_ptr<std::string> context = std::make_shared<std::string>();

    // Builds the endpoint description for the start settings: one tool, and a launch function that
    // counts itself, notes what it was handed and returns the function that ends it. The closures
    // hold the shared pointers and not this object.
    project_agent::ToolEndpoint endpoint()
    {
        project_agent::ToolEndpoint made;
        made.tools = { { "list_energy_snapshots", "Lists the captures.", Value::object() } };
        made.launch = [launched = launched, stopped = stopped, address = address, context = context](
                          project_agent::EndpointRequest request) -> project_agent::EndpointStop {
            ++*launched;
            *address = request.address;
            *context = request.run_id + " " + request.project_id + " " + request.session_id;
            // Launch takes over a listener that is already open. The stop function shares its
            // ownership, which keeps the port open for as long as that function is held and the
            // listener has not been closed.
            auto listener = std::make_shared<boost::asio::ip::tcp::acceptor>(std::move(request.listener));
            // One accept is queued and not renewed. Further connects still succeed from the listen
            // backlog while the acceptor is open, which is all that port_accepts needs.
            listener->async_accept([](boost::system::error_code, boost::asio::ip::tcp::socket) {});
            return [listener, stopped] {
                // An acceptor must not be used from two threads at once, so the close is posted to
                // its own executor. The count rises without waiting for it: stopped can read 1
                // while the port still accepts, hence refuses_soon.
                boost::asio::post(listener->get_executor(), [listener] { listener->close(); });
                ++*stopped;
            };
        };
        return made;
    }
};

bool port_accepts(const std::string& address)
{
    auto colon = address.rfind(':');
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code failed;
    socket.connect({ boost::asio::ip::make_address(address.substr(0, colon)),
                       static_cast<unsigned short>(std::stoi(address.substr(colon + 1))) },
        failed);
    return !failed;
}

// The endpoint's listener is closed on its own executor: give it a moment.
bool refuses_soon(const std::string& address)
{
    // At most 100 tries 50 ms apart, so about five seconds before the port counts as still open.
    for (int i = 0; i < 100; ++i) {
        if (!port_accepts(address))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Puts a recorder around the scenario setup and starts turns with settings whose key, screenshots,
// files, endpoint and events are supplied here. A test sets captures and the scenario, calls
// start_turn, then reads what recording, fake and emitted have kept.
struct ProjectTurns : AgentTurn {
    std::shared_ptr<RecordingSetup> recording = std::make_shared<RecordingSetup>(setup);
    FakeEndpoint fake;
    // Filled by the emit callback, which may run on a host thread, so it is read and written under
    // emitted_mutex.
    std::vector<std::pair<std::string, Value>> emitted;
    std::mutex emitted_mutex;
    // Read when the start asks for the turn's files, so it must be set before start_turn. True
    // makes the start open the tool endpoint.
    bool captures = false;
    std::filesystem::path hourly_folder = home.path() / "data" / "Hourly";

    void SetUp() override
    {
        AgentTurn::SetUp();
        // Set after the base SetUp so that nothing it does to the settings can undo it. Both
        // harnesses share one recorder, which therefore lists the launches of either in order.
        settings->programs[Harness::Claude] = recording;
        settings->programs[Harness::Codex] = recording;
    }

    // Without a key the callback answers an empty optional, which is a success with no saved key
    // and not an error.
    project_agent::TurnStartSettings start_settings(std::optional<std::string> key = std::nullopt)
    {
        project_agent::TurnStartSettings made;
        made.host = host;
        made.agent_key
            = [key](Harness) -> boost::asio::awaitable<ampora::Result<std::optional<std::string>>> { co_return key; };
        // Stands for a store that has lost its screenshots: an empty list succeeds and a list with
        // an id in it fails.
        made.screenshots = [](const std::vector<ampora::Uuid>& ids) -> ampora::Result<std::vector<std::string>> {
            if (!ids.empty())
                return ampora::fail("The screenshot is no longer available.");
            return std::vector<std::string>();
        };
        made.files = [this](const project_agent::ProjectTurn&)
            -> boost::asio::awaitable<ampora::Result<quillon_lib::library::TurnFiles>> {
            co_return quillon_lib::library::TurnFiles { home.path() / "project", {}, captures };
        };
        made.endpoint = fake.endpoint();
        made.hourly_folder = hourly_folder;
        made.random = random_id;
        made.emit = [this](std::string_view name, const Value& payload) {
            std::lock_guard lock(emitted_mutex);
            emitted.emplace_back(std::string(name), payload);
        };
        made.watch_wait = 1s;
        return made;
    }

    // Lays the changes over a complete request, so a key given there replaces the default and a
    // new one is added: { "prompt", "" } empties the prompt. The result is taken unchecked, so the
    // changes must leave a request that can be read; the refusals tested below come from the start
    // itself.
    project_agent::ProjectTurn turn(const std::string& id, Value changes = Value::object())
    {
        Value request = { { "turnId", id }, { "project", "disk-project-1" }, { "session", "disk-item-session-1" },
            { "root", "/library" }, { "attachments", Value::array() }, { "provider", "claude" }, { "access", "ask" },
            { "prompt", "Chart the storage." } };
        request.update(changes);
        return project_agent::read_project_turn(request).value();
    }

    // Waits for the start to succeed or be refused, not for the turn to end; the run may still be
    // going when this returns.
    ampora::Result<void> start_turn(project_agent::ProjectTurn request, std::optional<std::string> key = std::nullopt)
    {
        return block_on(project_agent::start_project_turn(start_settings(std::move(key)), std::move(request)));
    }

    // Collects events until the run has ended, so it blocks while the turn is going. It also works
    // for a run that the host has forgotten, whose events then come from the log.
    project_agent::TurnTranscript transcript(const std::string& id)
    {
        return block_on(project_agent::collect_reply(project_agent::host_events(host, id)));
    }
};

constexpr const char* id_1 = "3b241101-e2bb-4255-8caf-4136c566a962";
constexpr const char* id_2 = "6fa459ea-ee8a-4ca4-894e-db77e160355e";

std::string permission(const std::string& id, const std::string& command)
{
    return R"(say {"permission":")" + id + R"(","tool":"Bash","input":{"command":")" + command + R"("}})";
}

TEST_F(ProjectTurns, WithoutCapturesTheTurnHasNoEndpointAndItsTranscriptReadsBackTheSame)
{
    scenario({ "expect 2000", started_line(),
        R"(say {"event":{"seq":0,"atMs":0,"type":"text-delta","block":"b","delta":"Done"}})",
        R"(say {"event":{"seq":0,"atMs":0,"type":"step","toolUseId":"t1","tool":"Read","input":{"file_path":"a"}}})",
        R"(say {"event":{"seq":0,"atMs":0,"type":"step-done","toolUseId":"t1","isError":false,"output":"ok"}})",
        text_line("Done."),
        R"(say {"event":{"seq":0,"atMs":0,"type":"result","ok":true,"subtype":"success","text":"Done.","sessionId":null}})",
        "exit 0" });
    // The canary is passed as the agent's key, which gives the searches at the end of the test
    // something to find.
    auto started = start_turn(turn(id_1), canary_key);
    ASSERT_TRUE(started) << started.error().message;
    auto live = transcript(id_1);
    // The delta, the full text line and the result all carry the same answer, yet it appears once
    // as the reply and commentary stays empty. The tool's input comes back as indented JSON text
    // in detail.
    EXPECT_EQ(ampora::json::write(live.to_json()),
        R"({"reply":{"Ok":"Done."},"steps":[{"id":"t1","tool":"Read","detail":"{\n  \"file_path\": \"a\"\n}",)"
        R"("status":"done","output":"ok"}],"commentary":"","reasoning":""})");
    ASSERT_EQ(recording->specs.size(), 1u);
    const auto& spec = recording->specs[0];
    EXPECT_EQ(spec.run_id, id_1);
    EXPECT_TRUE(spec.endpoint_base.empty());
    EXPECT_TRUE(spec.tool_specs.empty());
    // Exactly the base prompt: the paragraph about the tools is added when there is an endpoint,
    // as the next test shows.
    EXPECT_EQ(spec.system_prompt, project_agent::system_prompt(hourly_folder));
    EXPECT_FALSE(recording->endpoint_urls[0]);
    EXPECT_EQ(*fake.launched, 0);
    {
        std::lock_guard lock(emitted_mutex);
        ASSERT_EQ(emitted.size(), 1u);
        EXPECT_EQ(emitted[0].first, "project-turn-started");
        EXPECT_EQ(emitted[0].second, Value(id_1));
    }
    // Once the host has forgotten the run, the log gives the same transcript.
    settings->forget_after = 0s;
    host->forget_old_runs();
    EXPECT_FALSE(host->run(id_1));
    EXPECT_EQ(ampora::json::write(transcript(id_1).to_json()), ampora::json::write(live.to_json()));
    // Existence is answered from the log as well: the host no longer has the run, and the turn
    // still counts as existing.
    EXPECT_TRUE(block_on(project_agent::turn_exists(host, id_1)).value());
    EXPECT_FALSE(block_on(project_agent::turn_exists(host, "9a1b9d8c-0000-4000-8000-000000000000")).value());
    // An unknown id is no failure of the collecting; it arrives as the error of the transcript's
    // reply.
    EXPECT_EQ(transcript("9a1b9d8c-0000-4000-8000-000000000000").reply.error(), "unknown_run");

    // The key never reaches the log, the transcript or the program's arguments and environment.
    EXPECT_EQ(read_file(home.path() / "data" / "agent" / "runs" / (std::string(id_1) + ".jsonl")).find(canary_key),
        std::string::npos);
    EXPECT_EQ(ampora::json::write(live.to_json()).find(canary_key), std::string::npos);
    for (const auto& line : record(1)) {
        if (line.starts_with("argv ") || line.starts_with("env ")) {
            EXPECT_EQ(line.find(canary_key), std::string::npos) << line;
        }
    }
}

TEST_F(ProjectTurns, WithCapturesTheEndpointServesTheTurnAndEndsWithIt)
{
    captures = true;
    scenario({ "expect 2000", started_line(), "expect 3000", result_line(true), "exit 0" });
    // Sent in upper case, the turn id is still the lower-case run id everywhere.
    std::string upper = id_1;
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_TRUE(start_turn(turn(upper)));
    ASSERT_EQ(*fake.launched, 1);
    EXPECT_EQ(*fake.context, std::string(id_1) + " disk-project-1 disk-item-session-1");
    ASSERT_EQ(recording->specs.size(), 1u);
    const auto& spec = recording->specs[0];
    // The spec carries the base address without the run, while the launch context carries the full
    // address with the lower-case run id appended.
    EXPECT_EQ(spec.endpoint_base, "http://" + *fake.address + "/mcp");
    EXPECT_EQ(recording->endpoint_urls[0], "http://" + *fake.address + "/mcp/" + id_1);
    ASSERT_EQ(spec.tool_specs.size(), 1u);
    EXPECT_EQ(
        spec.system_prompt, project_agent::system_prompt(hourly_folder) + std::string(project_agent::tool_paragraph()));
    EXPECT_TRUE(fake.address->starts_with("127.0.0.1:"));
    EXPECT_TRUE(port_accepts(*fake.address));
    EXPECT_EQ(*fake.stopped, 0);

    // The run ends once its input closes; the watcher then ends the endpoint.
    block_on(host->run(id_1).value()->close_input());
    // Waits for the run to end first. The watcher acts on its own after that, so the stop is
    // polled for up to about five seconds.
    follow(id_1);
    for (int i = 0; i < 100 && *fake.stopped == 0; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*fake.stopped, 1);
    EXPECT_TRUE(refuses_soon(*fake.address));
}

TEST_F(ProjectTurns, RefusedStartsLeaveNoListenerAndNoEvent)
{
    captures = true;
    struct Case {
        std::string name;
        Value changes;
        std::string error;
        // Whether the refusal comes after the endpoint was launched, in which case the start has
        // to end it again.
        bool endpoint_opened;
    };
    // The first case breaks two rules at once, and its message shows that the model is checked
    // before the prompt. Bash with Codex is refused later than the others, after the endpoint's
    // launch but before the program is prepared.
    std::vector<Case> cases = {
        { "bad model before empty prompt", { { "model", "-x" }, { "prompt", "" } }, "Invalid model ID.", false },
        { "missing screenshot", { { "screenshotIds", Value::array({ id_1 }) } },
            "The screenshot is no longer available.", false },
        { "bash with codex", { { "provider", "codex" }, { "access", "bash" } }, "Sandboxed Bash requires Claude Code.",
            true },
    };
    // A running total, because the fake's counters are not reset between cases: 0 after the first
    // two and 1 after the third.
    int opened = 0;
    for (auto& c : cases) {
        // The same id is used for all cases, so a refused start must not leave the id taken, or
        // the next case would get a different message.
        auto started = start_turn(turn(id_2, c.changes));
        ASSERT_FALSE(started) << c.name;
        EXPECT_EQ(started.error().message, c.error) << c.name;
        if (c.endpoint_opened) {
            ++opened;
            // The address is filled in by a launch, so it can be probed only in a case that had
            // one.
            EXPECT_TRUE(refuses_soon(*fake.address)) << c.name;
        }
        EXPECT_EQ(*fake.launched, opened) << c.name;
        EXPECT_EQ(*fake.stopped, opened) << c.name;
    }
    std::lock_guard lock(emitted_mutex);
    EXPECT_TRUE(emitted.empty());
    EXPECT_TRUE(recording->specs.empty());
}

TEST_F(ProjectTurns, AStopBeforeTheStartFailsTheStartAndASecondStartIsRefused)
{
    // The host has no run with this id yet. It remembers the stop and fails the start that
    // follows.
    host->stop(id_2);
    auto stopped = start_turn(turn(id_2));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message, "the turn was stopped before it started");

    scenario({ "expect 2000", "expect 3000", "exit 0" });
    ASSERT_TRUE(start_turn(turn(id_1)));
    // The second start comes while the first run is still waiting in its scenario, so its id is
    // taken.
    auto again = start_turn(turn(id_1));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message, "Turn already running");
    host->stop(id_1);
    EXPECT_EQ(transcript(id_1).reply.error(), "Turn stopped.");
}

// Goes through two turns of one session. The first gets a command approved and remembered, which
// yields a digest; the second carries that digest and asks for the same command. The upper-case
// pass changes the letters of the digest to show that it is compared as it stands.
TEST_F(ProjectTurns, ARememberedCommandSettlesTheNextTurnOfTheChat)
{
    for (bool upper : { false, true }) {
        SCOPED_TRACE(upper ? "upper case" : "lower case");
        // The ids differ between the passes, so the second pass does not meet the runs and logs of
        // the first.
        std::string first = upper ? "a0000000-0000-4000-8000-000000000001" : "b0000000-0000-4000-8000-000000000001";
        std::string second = upper ? "a0000000-0000-4000-8000-000000000002" : "b0000000-0000-4000-8000-000000000002";
        scenario({ "expect 2000", permission("r1", "make -j2"), "expect 5000", permission("r2", "rm -rf build"),
            "expect 5000", result_line(true), "exit 0" });
        ASSERT_TRUE(start_turn(turn(first)));
        auto views = block_on(project_agent::project_approvals(host, first));
        // The start returns before the agent has asked, so the list is polled for up to about five
        // seconds.
        for (int i = 0; i < 100 && views.empty(); ++i) {
            std::this_thread::sleep_for(50ms);
            views = block_on(project_agent::project_approvals(host, first));
        }
        ASSERT_EQ(views.size(), 1u);
        EXPECT_EQ(views[0].thread_id, "disk-item-session-1");
        EXPECT_TRUE(block_on(project_agent::project_approvals(host, second)).empty());

        // The last two arguments are allow and remember. An unknown approval id is refused as one
        // that cannot be saved, and the real request stays open for the next call.
        auto unsaved = block_on(project_agent::answer_project_approval(host, first, "nope", true, true));
        EXPECT_EQ(unsaved.error().message, "This command approval cannot be saved.");
        auto digest = block_on(project_agent::answer_project_approval(host, first, views[0].approval_id, true, true));
        ASSERT_TRUE(digest) << digest.error().message;
        ASSERT_TRUE(*digest);
        EXPECT_EQ((*digest)->size(), 64u);

        // The second request is no exact command the person can save: it stays open.
        auto next = block_on(project_agent::project_approvals(host, first));
        // Waits through two states: an empty list, before the second request arrives, and a list
        // that still begins with the request just answered.
        for (int i = 0; i < 100 && (next.empty() || next[0].approval_id == views[0].approval_id); ++i) {
            std::this_thread::sleep_for(50ms);
            next = block_on(project_agent::project_approvals(host, first));
        }
        ASSERT_EQ(next.size(), 1u);
        if (next[0].grant && !std::holds_alternative<access::ExactCommandGrant>(*next[0].grant)) {
            auto refused
                = block_on(project_agent::answer_project_approval(host, first, next[0].approval_id, true, true));
            EXPECT_EQ(refused.error().message, "This command approval cannot be saved.");
            EXPECT_EQ(block_on(project_agent::project_approvals(host, first)).size(), 1u);
        }
        // A denial leaves nothing to remember, so even with remember set the call succeeds with an
        // empty digest.
        auto denied = block_on(project_agent::answer_project_approval(host, first, next[0].approval_id, false, true));
        ASSERT_TRUE(denied);
        EXPECT_FALSE(*denied);
        auto twice = block_on(project_agent::answer_project_approval(host, first, next[0].approval_id, false, false));
        EXPECT_EQ(twice.error().message, "already_settled");
        EXPECT_TRUE(transcript(first).reply);

        // The outer value is the result and the inner one the optional digest; the assertions
        // above have checked both.
        std::string saved = **digest;
        if (upper)
            std::ranges::transform(saved, saved.begin(), [](unsigned char c) { return std::toupper(c); });
        scenario({ "expect 2000", permission("r3", "make -j2"), "expect 5000", result_line(true), "exit 0" });
        // The new request has another run and another id, r3, and shares the command and the
        // session with the approved one, so the approval follows the command and not the request.
        ASSERT_TRUE(start_turn(turn(second, { { "commandApprovals", Value::array({ saved }) } })));
        if (upper) {
            // Kept in its case, an upper-case copy is no digest the host makes: the person is asked again.
            auto asked = block_on(project_agent::project_approvals(host, second));
            for (int i = 0; i < 100 && asked.empty(); ++i) {
                std::this_thread::sleep_for(50ms);
                asked = block_on(project_agent::project_approvals(host, second));
            }
            ASSERT_EQ(asked.size(), 1u);
            // Allowed without remembering, so that the run can go on to its end; follow would
            // otherwise wait on an unanswered request.
            ASSERT_TRUE(
                block_on(project_agent::answer_project_approval(host, second, asked[0].approval_id, true, false)));
        }
        auto events = follow(second);
        std::vector<std::string> allowed_by;
        for (const auto& event : events) {
            if (auto* allowed = std::get_if<run::event::StepAllowed>(&event.kind))
                allowed_by.push_back(allowed->by);
        }
        // In lower case the step is allowed by "chat" and nobody is asked. In upper case there is
        // one approval event, and the person's own yes adds no entry to this list.
        EXPECT_EQ(allowed_by, upper ? std::vector<std::string> {} : std::vector<std::string> { "chat" });
        EXPECT_EQ(count<run::event::Approval>(events), upper ? 1u : 0u);
    }
}

}

TEST(ProjectTurnCommands, TheProgramAnswersThemForATurnItDoesNotKnow)
{
    ampora::testing::RunningProgram program;
    // Left without its closing brace so that a case can add further fields or just close the
    // object.
    const std::string turn = R"({"turnId":"9a1b9d8c-0000-4000-8000-000000000000")";
    struct Case {
        const char* command;
        std::string body;
        int status;
        std::string answer;
    };
    // Asking for the reply of an unknown turn is an error, while its existence and its approvals
    // are ordinary answers. Answering with remember set gets the refusal to save and not
    // unknown_run.
    std::vector<Case> cases = {
        { "project_turn_exists", turn + "}", 200, "false" },
        { "project_approvals", turn + "}", 200, "[]" },
        { "project_turn_reply", turn + "}", 400, "unknown_run" },
        { "answer_project_approval", turn + R"(,"approvalId":"a","allow":true,"remember":true})", 400,
            "This command approval cannot be saved." },
    };
    for (auto& c : cases) {
        auto reply = program.invoke_text(c.command, c.body);
        EXPECT_EQ(reply.status, c.status) << c.command;
        EXPECT_EQ(reply.body, c.answer) << c.command;
    }
    program.stop();
}

}

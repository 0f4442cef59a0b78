/*
 * Checks the command table against a hand-kept list of names, then sends requests through
 * dispatch() and run_command() and inspects the replies. A typical test registers the state its
 * command needs, builds a request around the slot of an AwaitedReply, sends it, and reads the
 * outcome from wait(). State has to be registered before the request is sent, because a command
 * body looks it up while it runs. Commands built inside the tests cover throwing bodies and the
 * choice of thread without touching the real table.
 */
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "tests/support/app_fixture.h"

#include "agent/host/agent_host.h"
#include "agent/project/chat_turns.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

using namespace quillon_lib;
using namespace quillon_lib::commands;
using ampora::testing::AwaitedReply;
using ampora::testing::make_request;
using ampora::testing::make_test_application;

namespace {

// Written out independently of the table, so a renamed command fails here even though the table's
// own check, which compares only the count and looks for repeats, would pass. A new command must
// be added both here and to the count in the table's source.
const std::set<std::string> every_command = {
    "arrange_panels",
    "capture_screenshot",
    "combine_panels",
    "delete_screenshot",
    "dismiss_floating",
    "focus_panel",
    "forget_session_credentials",
    "group_data_credentials",
    "list_screenshots",
    "panel_drop_point",
    "read_data_credentials",
    "read_device_settings",
    "recognize_pdf_page",
    "remove_data_credential",
    "restore_panel_frame",
    "save_data_credential",
    "save_device_setting",
    "save_excel_copy",
    "screenshot_preview",
    "show_floating",
    "unlock_data_credentials",
    "zoom_in",
    "inspect_workspace_folders",
    "library_create_project",
    "library_delete_deliverables",
    "library_info",
    "library_open_original",
    "library_open_project",
    "library_original",
    "library_patch",
    "library_pdf_text",
    "library_save_pdf_page",
    "library_save_session",
    "library_save_workflow",
    "library_session",
    "library_store_records",
    "open_workspace_folder",
    "query_workspace",
    "read_catalog",
    "latest_complete_electricity_day",
    "zenthal_latest_prices",
    "request_netz_projection",
    "delete_energy_snapshots",
    "energy_hourly_day",
    "energy_workspace",
    "infrastructure_revisions",
    "list_energy_snapshots",
    "open_energy_snapshot",
    "provider_reading_history",
    "read_cited_energy_snapshot",
    "refresh_energy_source",
    "refresh_energy_workspace",
    "request_energy_day",
    "request_generation_context",
    "review_infrastructure_change",
    "saved_reading_history",
    "set_energy_snapshot_archived",
    "set_energy_snapshots_archived",
    "project_cli_status",
    "project_codex_account",
    "project_codex_sign_in",
    "project_codex_sign_out",
    "answer_project_approval",
    "chat_turn",
    "cli_available",
    "list_local_skills",
    "project_approvals",
    "project_claude_account",
    "project_turn_exists",
    "project_turn_reply",
    "project_turn_transcript",
    "read_local_skill",
    "start_project_turn",
    "stop_chat_turn",
    "stop_project_turn",
};

}

TEST(CommandTable, HoldsExactlyTheProgramsCommands)
{
    // A set drops repeats, so the size below counts distinct names.
    std::set<std::string> names;
    for (auto& command : command_table())
        names.insert(std::string(command.name));
    // The program's 75 and the shell's open-URL command.
    EXPECT_EQ(names.size(), 76u);
    // The list holds only the program's names; the shell's one is added to a copy.
    auto expected = every_command;
    expected.insert("open_url");
    // Comparing the sets shows which name differs, which the count cannot.
    EXPECT_EQ(names, expected);
}

// The comparison works both ways: a command that starts or stops running in place fails here until
// the list is changed. In-place bodies hold up the UI thread until they return, so additions
// deserve thought.
TEST(CommandTable, OnlyTheFiveLightCommandsRunInPlace)
{
    // This local hides the in_place() helper of the commands namespace inside the test.
    std::set<std::string> in_place;
    for (auto& command : command_table()) {
        if (command.runs == Runs::MainThread)
            in_place.insert(std::string(command.name));
    }
    EXPECT_EQ(in_place,
        (std::set<std::string> {
            "zoom_in", "read_catalog", "stop_chat_turn", "panel_drop_point", "stop_project_turn" }));
}

TEST(CommandTable, NamesMatchExactlyByteForByte)
{
    EXPECT_NE(find_command("zoom_in"), nullptr);
    // The names reach both ways of finding nothing. `zoom_in ` and `zoom_inn` sort after the last
    // entry, so the search runs off the end; `zoom_i`, the upper-case forms and the empty name
    // land on an entry that is not equal.
    for (auto name : { "Zoom_in", "zoom_in ", " zoom_in", "zoom_i", "zoom_inn", "ZOOM_IN", "" })
        EXPECT_EQ(find_command(name), nullptr) << "'" << name << "'";
}

// GoogleTest builds a new fixture object for each test, so state registered in one application
// does not reach the next test.
class Dispatch : public ::testing::Test {
protected:
    ampora::shell::Application app = make_test_application();
};

TEST_F(Dispatch, UnknownNamesAreNotTaken)
{
    AwaitedReply reply;
    // dispatch() only reports that the name was not taken; the text for the page comes from a
    // separate function.
    EXPECT_EQ(dispatch(app, make_request("foo", "{}", reply.slot())), Taken::No);
    EXPECT_EQ(command_not_found("foo"), "Command foo not found");
}

TEST_F(Dispatch, InPlaceCommandsAnswerBeforeReturningOnTheCallingThread)
{
    // Registered so that the failure seen below is about the turn ID and not about missing state.
    app.state().manage(std::make_shared<chat::Turns>());
    AwaitedReply reply;
    EXPECT_EQ(dispatch(app, make_request("stop_chat_turn", R"({"turnId":"not a uuid"})", reply.slot())), Taken::Yes);
    // Asked without waiting first, which is what shows that the answer came before dispatch()
    // returned.
    ASSERT_TRUE(reply.answered());
    EXPECT_EQ(reply.thread(), std::this_thread::get_id());
    ASSERT_FALSE(reply.wait());
    // The text lacks the "invalid args" wrapper of a decoding failure, so the refusal comes from
    // the command itself.
    EXPECT_EQ(reply.wait().error().message, "Invalid turn ID");
    EXPECT_EQ(reply.wait().error().kind, ampora::ErrorKind::InvalidInput);
}

TEST_F(Dispatch, InPlaceCommandsOffTheUiThreadAbort)
{
    // With the checks off nothing would abort, and the death assertion below would fail.
    if (!ampora::shell::thread_checks_enabled)
        GTEST_SKIP() << "thread checks are off in this build";
    // This style runs the test binary afresh for the dying child instead of continuing from a bare
    // fork, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AwaitedReply reply;
    // The same request succeeds on the test's own thread, so the thread is the only difference in
    // the call that must die.
    dispatch(app, make_request("zoom_in", "{}", reply.slot()));
    EXPECT_TRUE(reply.answered());
    // The abort happens in the child process; the pattern is matched against what the child writes
    // to stderr.
    EXPECT_DEATH(std::thread([&] { dispatch(app, make_request("zoom_in", "{}", reply.slot())); }).join(),
        "run_command.* must run on the UI thread");
}

TEST_F(Dispatch, StopProjectTurnDecodesAUuidAndAnswersTrue)
{
    auto host = pellam_agent::AgentHost::create(::testing::TempDir() + "/dispatch-host");
    app.state().manage(host);
    AwaitedReply bad;
    // `x` fails while the argument is decoded, so the reply names the argument and the command.
    dispatch(app, make_request("stop_project_turn", R"({"turnId":"x"})", bad.slot()));
    ASSERT_FALSE(bad.wait());
    EXPECT_TRUE(bad.wait().error().message.starts_with("invalid args `turnId` for command `stop_project_turn`: "));
    EXPECT_EQ(bad.wait().error().kind, ampora::ErrorKind::InvalidInput);

    AwaitedReply good;
    dispatch(app, make_request("stop_project_turn", R"({"turnId":"0F8FAD5BD9CB469FA16570867728950E"})", good.slot()));
    ASSERT_TRUE(good.wait());
    EXPECT_EQ(json::write(good.wait()->value()), "true");
    // The request held 32 upper-case digits, yet the cancellation is found under the hyphenated
    // lower-case form: the ID is normalised before it is stored. No such turn was started here,
    // and the command still answers true.
    EXPECT_TRUE(host->was_cancelled("0f8fad5b-d9cb-469f-a165-70867728950e"));
}

TEST_F(Dispatch, TurnCommandsOnAnUnknownTurn)
{
    app.state().manage(pellam_agent::AgentHost::create(::testing::TempDir() + "/dispatch-turns"));
    // Left without its closing brace on purpose; each row that uses it adds the brace, or more
    // fields and then the brace.
    const std::string turn = R"({"turnId":"9a1b9d8c-0000-4000-8000-000000000000")";
    struct Case {
        const char* command;
        std::string payload;
        // `true:` followed by the reply as JSON, or `false:` followed by the error message.
        std::string answer;
    };
    // The two approval rows differ only in `remember`: with false the unknown run is reported,
    // with true the refusal to save is reported instead, although the run is just as unknown.
    std::vector<Case> cases = {
        { "project_turn_exists", turn + "}", "true:false" },
        { "project_approvals", turn + "}", "true:[]" },
        { "project_turn_reply", turn + "}", "false:unknown_run" },
        { "answer_project_approval", turn + R"(,"approvalId":"a","allow":true,"remember":false})",
            "false:unknown_run" },
        { "answer_project_approval", turn + R"(,"approvalId":"a","allow":true,"remember":true})",
            "false:This command approval cannot be saved." },
        { "start_project_turn",
            R"({"request":{"turnId":"9a1b9d8c-0000-4000-8000-000000000000","project":"p","session":"s","root":"/",)"
            R"("attachments":[],"provider":"claude","access":"ask","model":"-x","prompt":""}})",
            "false:Invalid model ID." },
    };
    for (auto& c : cases) {
        AwaitedReply reply;
        dispatch(app, make_request(c.command, c.payload.c_str(), reply.slot()));
        // The reference is used only within this pass, while `reply` is still alive.
        auto& answer = reply.wait();
        std::string seen = answer ? "true:" + json::write(answer->value()) : "false:" + answer.error().message;
        EXPECT_EQ(seen, c.answer) << c.command;
    }
}

// Does not use the fixture, because the application must be created with a recording link to
// capture channel messages.
TEST(TurnTranscriptCommand, StreamsProgressAndAnswersTheTranscriptOfALoggedRun)
{
    auto link = std::make_shared<ampora::testing::RecordingLink>();
    auto app = make_test_application(link);
    auto folder = std::filesystem::path(::testing::TempDir()) / "dispatch-transcript";
    auto host = pellam_agent::AgentHost::create(folder);
    app.state().manage(host);
    namespace event = pellam_agent::run::event;
    // One tool step that starts and finishes under the ID `t1`, one text, then the result and the
    // end. The expected transcript has to pair the two step events into a single finished step.
    std::vector<pellam_agent::run::EventKind> kinds = { event::Started { "s", std::nullopt },
        event::Step { "t1", "Bash", json::Value { { "command", "ls" } } }, event::StepDone { "t1", false, "a.txt" },
        event::Text { "b1", "Listed." }, event::Result { true, "success", std::nullopt, std::nullopt },
        event::Ended { "completed", 0, std::nullopt } };
    std::string log;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // For the six events the first number runs from 1 to 6 and the second from 1000 to 1005.
        pellam_agent::run::append_event_line(log, { i + 1, 1000 + i, kinds[i] });
        log += "\n";
    }
    const std::string id = "9a1b9d8c-0000-4000-8000-000000000001";
    // Opening an output file does not create its folders, so they must exist first.
    std::filesystem::create_directories(folder / "agent" / "runs");
    // The temporary stream closes at the end of this statement, so the log is fully written before
    // the command reads it. The file name must match the turn ID in the request.
    std::ofstream(folder / "agent" / "runs" / (id + ".jsonl")) << log;

    AwaitedReply reply;
    auto payload = R"({"turnId":")" + id + R"(","progress":"__CHANNEL__:7"})";
    dispatch(app, make_request("project_turn_transcript", payload.c_str(), reply.slot()));
    ASSERT_TRUE(reply.wait());
    EXPECT_EQ(json::write(reply.wait()->value()),
        R"({"reply":{"Ok":"Listed."},"steps":[{"id":"t1","tool":"Bash","detail":"{\n  \"command\": \"ls\"\n}",)"
        R"("status":"done","output":"a.txt"}],"commentary":"","reasoning":""})");
    auto messages = link->channel_messages();
    // Stops the test before the indexing below if a message is missing.
    ASSERT_EQ(messages.size(), 2u);
    // Indexes count from 0, and the closing marker takes the next one: the single progress message
    // has 0, the end has 1.
    EXPECT_EQ(json::write(messages[1].payload), R"({"index":1,"end":true})");
    EXPECT_EQ(messages[0].payload["index"], 0);
    EXPECT_EQ(messages[0].payload["message"]["replyText"], "Listed.");
    EXPECT_EQ(messages[0].payload["message"]["steps"].size(), 1u);
}

TEST_F(Dispatch, GivenValuesNotRegisteredAnswerTheShellsText)
{
    AwaitedReply reply;
    // The turn ID is valid, so the only thing left to fail is the host, which this test never
    // registers.
    dispatch(
        app, make_request("stop_project_turn", R"({"turnId":"0f8fad5b-d9cb-469f-a165-70867728950e"})", reply.slot()));
    ASSERT_FALSE(reply.wait());
    EXPECT_EQ(reply.wait().error().message,
        "state not managed for field `host` on command `stop_project_turn`. You must call `.manage()` before using "
        "this command");
}

TEST_F(Dispatch, TasksAnswerFromTheRuntimeAndConcurrentCallsAllAnswer)
{
    AwaitedReply first, second;
    EXPECT_EQ(dispatch(app, make_request("library_info", "{}", first.slot())), Taken::Yes);
    EXPECT_EQ(dispatch(app, make_request("library_info", "{}", second.slot())), Taken::Yes);
    // Both calls are expected to fail in this bare application; the test is about where and how
    // often they answer, not what.
    ASSERT_FALSE(first.wait());
    ASSERT_FALSE(second.wait());
    // A task must not answer on the thread that dispatched it.
    EXPECT_NE(first.thread(), std::this_thread::get_id());
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(second.count(), 1);
}

TEST_F(Dispatch, AFailureInsideABodyIsThatCommandsErrorAndTheNextCommandStillRuns)
{
    for (Runs runs : { Runs::MainThread, Runs::Task, Runs::BlockingPool }) {
        // Built directly because the task() helper accepts only an awaitable body; this way a
        // plain body is also tried under Runs::Task.
        commands::Command throwing { "throwing", runs,
            SyncBody([](Invocation&) -> Reply { throw std::runtime_error("disk on fire"); }) };
        AwaitedReply reply;
        run_command(app, throwing, make_request("throwing", "{}", reply.slot()));
        ASSERT_FALSE(reply.wait());
        EXPECT_EQ(reply.wait().error().message, "disk on fire");
        EXPECT_EQ(reply.count(), 1);
    }
    commands::Command asynchronous { "async", Runs::Task, TaskBody([](Invocation&) -> boost::asio::awaitable<Reply> {
                                        // The co_return below is never reached, but it makes the
                                        // lambda a coroutine. Without it the exception would leave
                                        // the call itself and not the awaited body.
                                        throw std::runtime_error("awaited failure");
                                        co_return json::Value(nullptr);
                                    }) };
    AwaitedReply reply;
    run_command(app, asynchronous, make_request("async", "{}", reply.slot()));
    EXPECT_EQ(reply.wait().error().message, "awaited failure");
}

TEST_F(Dispatch, BlockingBodiesRunOnTheBlockingPool)
{
    // Both flags start at the opposite of the expected value, so a body that never ran would fail
    // both checks. They are atomic because another thread writes them.
    std::atomic<bool> on_pool { false }, on_runtime { true };
    commands::Command command { "where", Runs::BlockingPool, SyncBody([&](Invocation&) -> Reply {
                                   on_pool = ampora::runtime::blocking_pool().get_executor().running_in_this_thread();
                                   on_runtime = ampora::runtime::context().get_executor().running_in_this_thread();
                                   return json::Value(nullptr);
                               }) };
    AwaitedReply reply;
    run_command(app, command, make_request("where", "{}", reply.slot()));
    // Waiting also keeps the captured flags alive until the body has answered.
    ASSERT_TRUE(reply.wait());
    EXPECT_TRUE(on_pool);
    EXPECT_FALSE(on_runtime);
}

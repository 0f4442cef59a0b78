/*
 * Exercises a Run that is reserved but has no program behind it: events are pushed, then read back
 * through page and from the JSON-lines log on disk. The fixture gives each test its own folder and
 * a manual clock set to 1500 ms, which is why the expected log lines can be compared byte for
 * byte. Time moves only when a test advances that clock, so the tests of waiting and forgetting do
 * not sleep. Stops, the bearer token, redaction and notifications are checked on the same bare
 * run, without signals or child processes.
 */
#include "agent/host/run.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace pellam_agent::run {

using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::TempFolder;
namespace json = ampora::json;

namespace {

struct RunFixture : ::testing::Test {
    TempFolder folder;
    // Must be declared before settings: the initializer below takes a raw pointer to the clock,
    // and members are built in this order and destroyed in reverse.
    std::shared_ptr<ampora::ManualClock> clock = std::make_shared<ampora::ManualClock>();
    std::shared_ptr<HostSettings> settings = [this] {
        auto made = std::make_shared<HostSettings>();
        made->clock = clock.get();
        return made;
    }();

    // Sets the clock back to 1500 ms on each call, so a test must advance it after reserving. The
    // empty braces pass no notifier, which makes announce return at once.
    std::shared_ptr<pellam_agent::run::Run> reserve(std::string id = "run-1")
    {
        clock->set(std::chrono::system_clock::time_point(std::chrono::milliseconds(1500)));
        TurnSpec spec;
        spec.run_id = std::move(id);
        auto made = pellam_agent::run::Run::reserve(
            spec, folder.path(), std::make_shared<ampora::runtime::WatchValue<uint64_t>>(0), {}, settings);
        EXPECT_TRUE(made.has_value());
        return *made;
    }
    std::string log(const std::string& id = "run-1")
    {
        return read_file(folder.path() / "agent" / "runs" / (id + ".jsonl"));
    }
};

}

TEST_F(RunFixture, PushNumbersLogsAndClosesAtTheEnd)
{
    auto run = reserve();
    EXPECT_EQ(run->push(event::Text { "b", "hello" }), 1u);
    EXPECT_EQ(run->push(event::Ended { "completed", 0, std::nullopt }), 2u);
    // A push after the end adds nothing and returns the last number given, which is 2; the log
    // below has no third line.
    EXPECT_EQ(run->push(event::Text { "b", "late" }), 2u);
    EXPECT_EQ(log(),
        "{\"seq\":1,\"atMs\":1500,\"type\":\"text\",\"block\":\"b\",\"text\":\"hello\"}\n"
        "{\"seq\":2,\"atMs\":1500,\"type\":\"ended\",\"reason\":\"completed\",\"exitCode\":0,\"detail\":null}\n");
    // The argument is the last number the reader has already seen, so page(1) starts at event 2. A
    // number past the end gives an empty page, not an error.
    auto page = run->page(1);
    ASSERT_EQ(page.events.size(), 1u);
    EXPECT_EQ(page.events[0].seq, 2u);
    EXPECT_TRUE(page.ended);
    EXPECT_TRUE(run->page(5).events.empty());
    EXPECT_EQ(run->page(0).events.size(), 2u);
}

// A held line reaches the log, in its place, with the next line, or when the run goes.
TEST_F(RunFixture, AHeldLogLineIsWrittenWithTheNextLineOrWhenTheRunGoes)
{
    const std::string first = "{\"seq\":1,\"atMs\":1500,\"type\":\"text\",\"block\":\"b\",\"text\":\"one\"}\n";
    const std::string second = "{\"seq\":2,\"atMs\":1500,\"type\":\"text\",\"block\":\"b\",\"text\":\"two\"}\n";
    {
        auto run = reserve("with-next");
        run->push(event::Text { "b", "one" }, Run::LogLine::Held);
        EXPECT_EQ(log("with-next"), "");
        run->push(event::Text { "b", "two" });
        EXPECT_EQ(log("with-next"), first + second);
    }
    {
        auto run = reserve("when-gone");
        run->push(event::Text { "b", "one" }, Run::LogLine::Held);
        // Dropping the last reference destroys the run, and by then the held line must be on disk.
        run.reset();
        EXPECT_EQ(log("when-gone"), first);
    }
}

// Events are stored in chunks of growing room; a page from any point runs across them in order.
TEST_F(RunFixture, PagesFromAnyPointOfALongRunHoldEveryLaterEventInOrder)
{
    auto run = reserve();
    constexpr uint64_t pushed = 3000;
    for (uint64_t i = 0; i < pushed; ++i)
        run->push(event::Text { "b", std::to_string(i) });
    // Covers the start, points inside the run, the last event, exactly the end and beyond the end.
    for (uint64_t after : { uint64_t { 0 }, uint64_t { 15 }, uint64_t { 16 }, uint64_t { 47 }, uint64_t { 1999 },
             pushed - 1, pushed, pushed + 7 }) {
        auto page = run->page(after);
        // The min keeps the unsigned subtraction from wrapping: for pushed + 7 the expected size
        // is 0, for 2999 it is 1.
        ASSERT_EQ(page.events.size(), pushed - std::min(after, pushed)) << after;
        for (size_t at = 0; at < page.events.size(); ++at) {
            // Numbers start at 1 but texts at 0: after 15 the first event has number 16 and text
            // "15".
            ASSERT_EQ(page.events[at].seq, after + at + 1) << after;
            ASSERT_EQ(std::get<event::Text>(page.events[at].kind).text, std::to_string(after + at)) << after;
        }
    }
}

TEST_F(RunFixture, CredentialsLeaveOnlyCountsAndRedactedTexts)
{
    auto run = reserve();
    // The first list takes environment entries as NAME=value; the value alone is searched for. The
    // third takes the bearer token, which is hidden as well.
    run->set_redactor(process::CredentialRedactor({ "ANTHROPIC_API_KEY=sk-secret" }, {}, { "tok" }));
    // Once credentials are held, a delta is logged as a count. The count is in characters: "héllo"
    // is 6 bytes in UTF-8 but gives 5.
    run->push(event::TextDelta { "b", "héllo" });
    run->push(event::ReasoningSummary { "r", "piece", true });
    run->push(event::Text { "b", "key sk-secret and tok" });
    // Here the secret is an object key, not a value. The whole input is then replaced by one
    // "detail" entry.
    run->push(event::Step { "t", "Bash", json::Value::parse(R"({"sk-secret":1})") });
    run->push(event::Ended { "failed", 1, "bad sk-secret" });
    EXPECT_EQ(log(),
        "{\"seq\":1,\"atMs\":1500,\"type\":\"text-progress\",\"block\":\"b\",\"characters\":5}\n"
        "{\"seq\":2,\"atMs\":1500,\"type\":\"reasoning-summary\",\"block\":\"r\",\"text\":\"\",\"delta\":true}\n"
        "{\"seq\":3,\"atMs\":1500,\"type\":\"text\",\"block\":\"b\",\"text\":\"key [redacted] and [redacted]\"}\n"
        "{\"seq\":4,\"atMs\":1500,\"type\":\"step\",\"toolUseId\":\"t\",\"tool\":\"Bash\",\"input\":{\"detail\":\"["
        "redacted]\"}}\n"
        "{\"seq\":5,\"atMs\":1500,\"type\":\"ended\",\"reason\":\"failed\",\"exitCode\":1,\"detail\":\"bad "
        "[redacted]\"}\n");
}

TEST_F(RunFixture, TheBearerTokenAloneIsHiddenButDeltasStay)
{
    auto run = reserve();
    // With neither environment entries nor secrets, deltas keep their text instead of shrinking to
    // a count, and just the token inside them is replaced.
    run->set_redactor(process::CredentialRedactor({}, {}, { "tok123" }));
    run->push(event::TextDelta { "b", "a tok123 b" });
    auto page = run->page(0);
    EXPECT_EQ(std::get<event::TextDelta>(page.events[0].kind).delta, "a [redacted] b");
}

TEST_F(RunFixture, LongStepOutputIsCut)
{
    auto run = reserve();
    // 1800 characters is the longest output kept whole. The second push has 1801 characters in
    // 1802 bytes, so the é is dropped in full and an ellipsis takes its place.
    std::string exact(1800, 'x');
    run->push(event::StepDone { "a", false, exact });
    run->push(event::StepDone { "b", false, exact + "é" });
    auto page = run->page(0);
    EXPECT_EQ(std::get<event::StepDone>(page.events[0].kind).output, exact);
    EXPECT_EQ(std::get<event::StepDone>(page.events[1].kind).output, exact + "\u2026");
}

TEST_F(RunFixture, WithoutALogEventsStayInMemory)
{
    // A folder standing where the log file belongs makes the log impossible to open, yet reserving
    // and pushing must still work.
    std::filesystem::create_directories(folder.path() / "agent" / "runs" / "run-1.jsonl");
    auto run = reserve();
    EXPECT_EQ(run->push(event::Text { "b", "kept" }), 1u);
    EXPECT_EQ(run->page(0).events.size(), 1u);
}

TEST_F(RunFixture, BearerComparison)
{
    auto run = reserve();
    std::string token(64, 'a');
    // Before a token is set, nothing matches.
    EXPECT_FALSE(run->bearer_matches(token));
    run->set_bearer(token);
    struct Case {
        std::string presented;
        bool matches;
    };
    // The near misses differ in the last character, are one longer, one shorter, or empty.
    for (auto& c : std::vector<Case> { { token, true }, { std::string(63, 'a') + "b", false }, { token + "a", false },
             { std::string(63, 'a'), false }, { "", false } })
        EXPECT_EQ(run->bearer_matches(c.presented), c.matches) << c.presented;
    run->revoke();
    EXPECT_FALSE(run->bearer_matches(token));
}

// The outer wait runs from 0 to 15 s and the inner one from 10 to 15 s, so the total is 15 s, not
// 20. It is the same before and after the outer wait closes, and the 100 s that follow add
// nothing.
TEST_F(RunFixture, NestedWaitsOnThePersonCountOnce)
{
    auto run = reserve();
    run->asking(true);
    clock->advance(std::chrono::seconds(10));
    run->asking(true);
    clock->advance(std::chrono::seconds(5));
    run->asking(false);
    EXPECT_EQ(run->time_asking(), std::chrono::seconds(15));
    run->asking(false);
    clock->advance(std::chrono::seconds(100));
    EXPECT_EQ(run->time_asking(), std::chrono::seconds(15));
}

TEST_F(RunFixture, ForgottenOnlyWellAfterItsEnd)
{
    auto run = reserve();
    // Age alone does not count: five hours without an end leave the run remembered.
    clock->advance(std::chrono::hours(5));
    EXPECT_FALSE(run->ended_long_ago());
    run->end_unstarted();
    // Exactly 900 s after the end is not yet long enough; one second more is, because the
    // comparison is strict.
    clock->advance(std::chrono::seconds(900));
    EXPECT_FALSE(run->ended_long_ago());
    clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(run->ended_long_ago());
    auto ended = std::get<event::Ended>(run->page(0).events.back().kind);
    EXPECT_EQ(ended.reason, "stopped");
}

// No process group is set, so stop records its reason and returns before any signalling. The
// second reason is ignored, and end_unstarted reports the first.
TEST_F(RunFixture, StopBeforeTheProgramSettlesAndKeepsTheFirstReason)
{
    auto run = reserve();
    run->stop("too_long");
    run->stop("stopped");
    EXPECT_TRUE(run->stop_requested());
    run->end_unstarted();
    EXPECT_EQ(std::get<event::Ended>(run->page(0).events.back().kind).reason, "too_long");
}

TEST_F(RunFixture, CallsAndTheEndAreAnnounced)
{
    // Declared before the run because the notifier holds a reference to it and may be called for
    // as long as the run lives.
    std::vector<std::string> heard;
    TurnSpec spec;
    spec.run_id = "told";
    // The 3 turns up as "approvals" in both payloads: announce reads the shared counter at the
    // time of the call.
    auto counter = std::make_shared<ampora::runtime::WatchValue<uint64_t>>(3);
    auto run = pellam_agent::run::Run::reserve(
        spec, folder.path(), counter,
        [&](std::string_view name, const json::Value& payload) {
            heard.push_back(std::string(name) + " " + json::write(payload));
        },
        settings)
                   .value();
    // Plain text is not announced, so the expected list has two entries for three pushes.
    run->push(event::Text { "b", "quiet" });
    run->push(event::PellamCall { "c", "ask_user", json::Value::object() });
    run->push(event::Ended { "stopped", std::nullopt, std::nullopt });
    EXPECT_EQ(heard,
        (std::vector<std::string> { R"(agent-changed {"runId":"told","kind":"pellam-call","approvals":3})",
            R"(agent-changed {"runId":"told","kind":"ended","approvals":3})" }));
}

TEST_F(RunFixture, ReservingFailsWhereNoFolderCanBeMade)
{
    TurnSpec spec;
    spec.run_id = "x";
    // The proc file system refuses new folders, even to root, so this fails whoever runs the test.
    auto made = pellam_agent::run::Run::reserve(
        spec, "/proc/no-such-place", std::make_shared<ampora::runtime::WatchValue<uint64_t>>(0), {}, settings);
    ASSERT_FALSE(made.has_value());
    EXPECT_TRUE(made.error().message.starts_with("io: "));
}

}

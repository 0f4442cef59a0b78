/*
 * Tests the agent host on a temporary folder with a clock moved by hand, so ages of files and
 * remembered stops can be checked to the second without sleeping. The fixture's settings carry
 * that clock, and each test builds its files first and then creates a host, since the clean-up
 * happens during creation. Other tests cover the shapes of ids, the reading back of finished,
 * damaged and cut logs, and the exact JSON of tool-endpoint answers.
 */
#include "agent/host/agent_host.h"

#include "agent/host/mcp_session.h"
#include "agent/programs/random_id.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace pellam_agent {

using quillon_lib::library::testing::TempFolder;
using quillon_lib::library::testing::write_file;
namespace fsys = std::filesystem;
namespace json = ampora::json;

namespace {

// Sets the access and modification times in whole seconds. A link is changed itself rather than
// followed, which a link to a missing target needs.
void set_modified(const fsys::path& path, std::chrono::system_clock::time_point when)
{
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The member order matters: the settings are built from the clock and keep a plain pointer to it,
// so the clock must be declared before them to be created first and destroyed last.
struct HostFixture : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<ampora::ManualClock> clock = std::make_shared<ampora::ManualClock>();
    std::shared_ptr<HostSettings> settings = [this] {
        auto made = std::make_shared<HostSettings>();
        // A start 50 years after the epoch leaves room to subtract days for old files.
        clock->set(std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50)));
        made->clock = clock.get();
        return made;
    }();
    std::shared_ptr<AgentHost> host() { return AgentHost::create(folder.path(), {}, settings); }
};

}

TEST_F(HostFixture, CreationUnlinksOldEntriesAndEveryToolConfiguration)
{
    auto runs = folder.path() / "agent" / "runs";
    auto mcp = folder.path() / "agent" / "mcp";
    auto now = clock->now();
    write_file(runs / "exact.jsonl", "x");
    // Exactly 14 days: 14 × 86,400 = 1,209,600 seconds. The next file is one second older and
    // falls on the other side of the limit.
    set_modified(runs / "exact.jsonl", now - std::chrono::seconds(1'209'600));
    write_file(runs / "older.txt", "x");
    set_modified(runs / "older.txt", now - std::chrono::seconds(1'209'601));
    fsys::create_symlink("/nonexistent", runs / "old-link");
    set_modified(runs / "old-link", now - std::chrono::hours(24 * 30));
    fsys::create_directories(runs / "old-folder");
    set_modified(runs / "old-folder", now - std::chrono::hours(24 * 30));
    // Freshly written on purpose: tool configurations go whatever their age.
    write_file(mcp / "a.json", "{}");
    fsys::create_directories(mcp / "sub");

    // The host itself is dropped at once; creating it has already done the clean-up.
    host();

    EXPECT_TRUE(fsys::exists(runs / "exact.jsonl"));
    EXPECT_FALSE(fsys::exists(runs / "older.txt"));
    // `exists` follows links and would be false for this dangling one even if it were still there,
    // so the link itself is asked about.
    EXPECT_FALSE(fsys::is_symlink(runs / "old-link"));
    EXPECT_TRUE(fsys::exists(runs / "old-folder"));
    EXPECT_FALSE(fsys::exists(mcp / "a.json"));
    EXPECT_TRUE(fsys::exists(mcp / "sub"));
}

TEST_F(HostFixture, CreationWithoutAgentFolderMakesNothing)
{
    host();
    // The clean-up must cope with missing folders and must not create them.
    EXPECT_FALSE(fsys::exists(folder.path() / "agent"));
}

TEST_F(HostFixture, RememberedStopsLastTwoMinutesAndAreCapped)
{
    auto agent = host();
    std::string longest(80, 'a');
    agent->stop(longest);
    agent->stop("");
    // One byte over the limit; the 80-byte id above is the longest that is remembered.
    agent->stop(std::string(81, 'a'));
    EXPECT_TRUE(agent->was_cancelled(longest));
    EXPECT_FALSE(agent->was_cancelled(""));
    EXPECT_FALSE(agent->was_cancelled(std::string(81, 'a')));
    // At 119 seconds the stop still counts; one more second makes 120, and the limit itself is
    // already too old.
    clock->advance(std::chrono::seconds(119));
    EXPECT_TRUE(agent->was_cancelled(longest));
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(agent->was_cancelled(longest));

    // Fills all 256 places. The expired 80-byte id is cleared by the first of these stops and
    // takes none. The 1 ms steps give every entry its own time, so `id-0` is clearly the oldest,
    // and the 256 ms in total expire nothing.
    for (int i = 0; i < 256; ++i) {
        agent->stop("id-" + std::to_string(i));
        clock->advance(std::chrono::milliseconds(1));
    }
    agent->stop("one-more");
    EXPECT_FALSE(agent->was_cancelled("id-0"));
    EXPECT_TRUE(agent->was_cancelled("id-1"));
    EXPECT_TRUE(agent->was_cancelled("one-more"));
    // Remembering a stop registers no run.
    EXPECT_EQ(agent->run("id-1").error().message, "unknown_run");
}

TEST(AgentIds, ShapesOfIds)
{
    auto id = random_id();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 32u);
    EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*id, *random_id());

    // Upper and lower case may be mixed, and the all-zero id counts as well formed.
    EXPECT_TRUE(is_uuid("0F8FAD5B-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(is_uuid("00000000-0000-0000-0000-000000000000"));
    // Refused in turn: no hyphens, a first hyphen one place early at the right total length, one
    // digit short, and one digit too many.
    EXPECT_FALSE(is_uuid("0f8fad5bd9cb469fa16570867728950e"));
    EXPECT_FALSE(is_uuid("0f8fad5-bd9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(is_uuid("0f8fad5b-d9cb-469f-a165-70867728950"));
    EXPECT_FALSE(is_uuid("0f8fad5b-d9cb-469f-a165-70867728950e0"));

    EXPECT_TRUE(is_run_id(std::string(80, 'A')));
    // Dots, slashes and underscores are refused along with empty and overlong ids, which keeps an
    // id from naming a path outside the log folder.
    for (auto bad :
        { std::string(81, 'a'), std::string(), std::string("a_b"), std::string("a.b"), std::string("../x") })
        EXPECT_FALSE(is_run_id(bad)) << bad;

    EXPECT_EQ(harness_from_json("codex").value(), Harness::Codex);
    // Names are matched with their case, so a capital letter makes an unknown variant.
    EXPECT_EQ(harness_from_json("Claude").error().message, "unknown variant `Claude`, expected `claude` or `codex`");
}

TEST_F(HostFixture, ReadBackOfLogs)
{
    auto agent = host();
    auto runs = folder.path() / "agent" / "runs";
    std::string text1 = R"({"seq":1,"atMs":5,"type":"text","block":"b","text":"one"})";
    std::string text3 = R"({"seq":3,"atMs":5,"type":"text","block":"b","text":"three"})";
    std::string ended = R"({"seq":2,"atMs":5,"type":"ended","reason":"completed","exitCode":0,"detail":null})";
    write_file(runs / "empty.jsonl", "");
    // The middle line breaks off inside a key, but a whole line follows it.
    write_file(runs / "damaged.jsonl", text1 + "\n{\"seq\":2,\"atM\n" + text3 + "\n");
    write_file(runs / "done.jsonl", text1 + "\n" + ended + "\n");
    // The last line is unfinished, as when writing stops halfway.
    write_file(runs / "cut.jsonl", text1 + "\n{\"seq\":2,\"at");
    // A folder under a valid log name passes the id check and fails only at reading.
    fsys::create_directories(runs / "folder.jsonl");

    // Turns a page into pairs of number and type, with the reason added for an ending, so a whole
    // page compares in one line.
    auto kinds = [&](const std::string& id, uint64_t after) {
        std::vector<std::pair<uint64_t, std::string>> seen;
        auto page = agent->read_back(id, after);
        EXPECT_TRUE(page.has_value()) << id;
        // EXPECT_TRUE does not leave the lambda, so this return keeps a failed page from being
        // read.
        if (!page)
            return seen;
        EXPECT_TRUE(page->ended);
        for (auto& event : page->events) {
            std::string what(run::event_type(event.kind));
            if (auto* end = std::get_if<run::event::Ended>(&event.kind))
                what += ":" + end->reason;
            seen.emplace_back(event.seq, what);
        }
        return seen;
    };
    using Seen = std::vector<std::pair<uint64_t, std::string>>;
    // A log without an ending gets one with the reason "shutdown", numbered after the last
    // readable event: 1 for an empty log, 4 after event 3.
    EXPECT_EQ(kinds("empty", 0), (Seen { { 1, "ended:shutdown" } }));
    EXPECT_EQ(kinds("damaged", 0), (Seen { { 1, "text" }, { 3, "text" }, { 4, "ended:shutdown" } }));
    EXPECT_EQ(kinds("damaged", 3), (Seen { { 4, "ended:shutdown" } }));
    EXPECT_EQ(kinds("done", 0), (Seen { { 1, "text" }, { 2, "ended:completed" } }));
    // Nothing comes after event 2, yet the page still has to say that the run ended.
    EXPECT_EQ(kinds("done", 2), Seen {});
    // The cut line carried number 2 but was never read, so the added ending takes that number.
    EXPECT_EQ(kinds("cut", 0), (Seen { { 1, "text" }, { 2, "ended:shutdown" } }));

    // Badly shaped ids and a well-shaped one without a log get the same error.
    for (auto id : { "../x", "a.b", "", "missing" })
        EXPECT_EQ(agent->read_back(id, 0).error().message, "unknown_run") << id;
    EXPECT_EQ(agent->read_back("folder", 0).error().message, "io: Is a directory");
}

TEST(McpAnswers, KeyOrderAndValues)
{
    // Keys are expected in alphabetical order, and a null id is written out rather than dropped.
    EXPECT_EQ(json::write(mcp::error(7, -32601, "Method not found")),
        R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})");
    EXPECT_EQ(json::write(mcp::result(nullptr, json::Value::object())), R"({"id":null,"jsonrpc":"2.0","result":{}})");
}

}

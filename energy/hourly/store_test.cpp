// The hourly store's files: golden bytes, what reads as stored, the locked merge across processes.
#include "energy/hourly/store.h"

#include "energy/hourly/day_json.h"
#include "library/files/io_seam.h"
#include "tests/support/flock_elsewhere.h"
#include "tests/support/killed_copy.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Exercises the store on real folders: the exact bytes it writes, which files it accepts, and what
// remains after a failed, killed or concurrent write. Two tests start this same binary again as a
// child process and pass it a folder through environment variables; the matching child tests skip
// themselves when those are unset. The checks then read the folder back, looking at the day file,
// the zones in it and any leftover temporaries. The sweep runs once per folder and process, so the
// tests about leftovers depend on which process opened a folder first.
extern char** environ;

namespace quillon_lib::energy_hourly {
namespace {

namespace fs = std::filesystem;
using library::testing::read_file;
using library::testing::TempFolder;
using library::testing::write_file;

// Midnight UTC of that day in Unix milliseconds; hour 23 is this plus 23 times 3,600,000, or
// 1773529200000.
constexpr int64_t march_14_ms = 1773446400000;

// Fixed times make the written bytes repeatable, and no zones or borders are set, so each test
// adds just what it checks.
HourlyDay store_day(std::string day = "2026-03-14")
{
    HourlyDay result;
    result.day = std::move(day);
    result.updated_at = "2026-03-14T09:05:02.123Z";
    for (size_t i = 0; i < hours_per_day; ++i)
        result.hours[i] = march_14_ms + static_cast<int64_t>(i) * 3'600'000;
    return result;
}

// Matches by prefix alone, which is looser than the store's own test of a temporary's name. The
// folder must exist, or the iterator throws.
std::vector<std::string> temporaries_in(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".tmp"))
            found.push_back(entry.path().filename().string());
    }
    return found;
}

TEST(HourlyStore, WritesTheDayFileByteForByte)
{
    TempFolder temp;
    HourlyDay day = store_day();
    HourlyZone& zone = day.zones["FR"];
    zone.countries = { "FR" };
    zone.source = Route::Direct;
    zone.fetched_at = "F";
    zone.load_mw[0] = 5.0;
    zone.load_mw[1] = 0.1;
    // JSON has no NaN, so this hour is written as null and comes back as a gap.
    zone.load_mw[2] = std::numeric_limits<double>::quiet_NaN();
    zone.generation_mw["wind"] = {};
    // Added after wind, yet the expected text has coal first: keys are written in sorted order, as
    // are DE-LU and FR.
    zone.generation_mw["coal"] = {};
    day.zones["DE-LU"] = day.zones["FR"];
    day.borders["FR>ES"] = { "FR", "ES", {}, {} };

    auto written = merge_into(store_dir(temp.path()), day);
    ASSERT_TRUE(written) << written.error().message;

    std::string hours;
    for (size_t i = 0; i < hours_per_day; ++i)
        hours += (i ? "," : "") + std::to_string(march_14_ms + static_cast<int64_t>(i) * 3'600'000);
    // Hours 2 to 23 make 22 nulls: the NaN at hour 2 and the 21 gaps after it. A series without
    // any number needs all 24.
    std::string nulls22 = "null";
    for (int i = 1; i < 22; ++i)
        nulls22 += ",null";
    std::string nulls24 = nulls22 + ",null,null";
    std::string zone_json
        = R"({"countries":["FR"],"source":"direct","publishedAt":null,"fetchedAt":"F","loadMw":[5.0,0.1,)" + nulls22
        + R"(],"generationMw":{"coal":[)" + nulls24 + R"(],"wind":[)" + nulls24 + "]}}";
    std::string expected = R"({"version":1,"day":"2026-03-14","updatedAt":"2026-03-14T09:05:02.123Z","hours":[)" + hours
        + R"(],"zones":{"DE-LU":)" + zone_json + R"(,"FR":)" + zone_json
        + R"(},"borders":{"FR>ES":{"from":"FR","to":"ES","forwardMw":[)" + nulls24 + R"(],"reverseMw":[)" + nulls24
        + "]}}}";
    EXPECT_EQ(read_file(store_dir(temp.path()) / "2026-03-14.json"), expected);

    auto back = read(store_dir(temp.path()), "2026-03-14");
    ASSERT_TRUE(back && *back);
    // The NaN does not survive the round trip, and it would not equal itself either, so the
    // expected day has gaps in its place.
    HourlyDay nan_free = day;
    nan_free.zones["FR"].load_mw[2].reset();
    nan_free.zones["DE-LU"].load_mw[2].reset();
    EXPECT_EQ(**back, nan_free);
}

TEST(HourlyStore, ReadsOnlyValidFilesOfTheDayAskedFor)
{
    TempFolder temp;
    fs::path folder = store_dir(temp.path());
    // The folder does not exist yet; that is a success without a day, not an error.
    auto absent = read(folder, "2026-03-14");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);

    std::string good = write_day(store_day());
    // `from` must occur in the text: otherwise `find` gives npos and `replace` throws, so a case
    // cannot pass by silently changing nothing.
    auto replace = [](std::string text, std::string_view from, std::string_view to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        std::string name;
        std::string bytes;
        bool valid;
    };
    // Cuts the last of the 24 hour stamps, the one for 23:00.
    std::string hours_23 = replace(good, ",1773529200000]", "]");
    // Each case is the good file with one change. Version 2 and an unknown key are accepted, while
    // version 256, a version written as 1.0 and a repeated key are not.
    std::vector<Case> cases {
        { "as written", good, true },
        { "version 2 is read", replace(good, R"("version":1)", R"("version":2)"), true },
        { "spaces and other key order", "{ \"extra\": [1], " + good.substr(1), true },
        { "version 256", replace(good, R"("version":1)", R"("version":256)"), false },
        { "version 1.0", replace(good, R"("version":1)", R"("version":1.0)"), false },
        { "another day inside", replace(good, R"("day":"2026-03-14")", R"("day":"2026-03-15")"), false },
        { "23 hours", hours_23, false },
        { "borders as an array", replace(good, R"("borders":{})", R"("borders":[])"), false },
        { "a repeated key", replace(good, R"("zones":{})", R"("zones":{},"zones":{})"), false },
        { "not JSON", "{", false },
    };
    for (const Case& c : cases) {
        write_file(folder / "2026-03-14.json", c.bytes);
        auto got = read(folder, "2026-03-14");
        if (c.valid) {
            EXPECT_TRUE(got && *got) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error().message, "The stored hourly readings are not valid.") << c.name;
        }
    }

    // A damaged day is replaced by the next merge of that day.
    auto merged = merge_into(folder, store_day());
    ASSERT_TRUE(merged);
    // The last case left just "{" in the file, and the merge must produce the same bytes as a
    // first write.
    EXPECT_EQ(read_file(folder / "2026-03-14.json"), good);

    EXPECT_EQ(read(folder, "2026-3-14").error().message, "Enter a UTC day as YYYY-MM-DD.");
}

TEST(HourlyStore, ParsesOnlyStrictDays)
{
    // In turn: a date not in the calendar, a month without its zero, a trailing space, a leading
    // sign and no text at all.
    for (std::string_view text : { "2026-02-30", "2026-2-03", "2026-03-14 ", "+2026-03-14", "" }) {
        auto day = parse_day(text);
        ASSERT_FALSE(day) << text;
        EXPECT_EQ(day.error().message, "Enter a UTC day as YYYY-MM-DD.");
    }
    // Far future days are days too: the store never compares with today.
    EXPECT_TRUE(parse_day("2999-12-31"));
}

TEST(HourlyStore, TellsWhichDaysMayStillChange)
{
    ampora::ManualClock clock;
    // The last second of the 14th: 59,123 ms are 59.123 s, so one more second would make today the
    // 15th.
    clock.set(std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 14 } + std::chrono::hours { 23 }
        + std::chrono::minutes { 59 } + std::chrono::milliseconds { 59'123 });
    EXPECT_EQ(now(clock), "2026-03-14T23:59:59.123Z");
    struct Case {
        std::string_view day;
        std::optional<std::string_view> bound;
        bool incomplete;
    };
    // Without a bound only today and later may change. With one, a day equal to the bound is
    // complete, while the 13th is still open when the bound is the 12th.
    for (const Case& c : std::initializer_list<Case> {
             { "2026-03-14", std::nullopt, true },
             { "2026-03-15", std::nullopt, true },
             { "2026-03-13", std::nullopt, false },
             { "2026-03-13", "2026-03-13", false },
             { "2026-03-13", "2026-03-12", true },
         }) {
        EXPECT_EQ(incomplete_day(c.day, c.bound, clock), c.incomplete) << c.day;
    }
}

TEST(HourlyStore, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    TempFolder temp;
    fs::path folder = store_dir(temp.path());
    ASSERT_TRUE(merge_into(folder, store_day()));
    std::string before = read_file(folder / "2026-03-14.json");
    HourlyDay changed = store_day();
    // Makes the new bytes differ from the old, so a write that got through would show in the file.
    changed.updated_at = "later";
    // The rename comes last, so a failure at any of these steps leaves the old file in place; the
    // temporary must be removed as well.
    for (auto step : { library::files::IoStep::Write, library::files::IoStep::Fsync, library::files::IoStep::Rename }) {
        library::files::ScopedIoFaults faults(library::files::ScopedIoFaults::failing(step, EIO));
        auto merged = merge_into(folder, changed);
        ASSERT_FALSE(merged);
        // EIO is error number 5 on Linux, so the message shows that the injected failure is the
        // one reported.
        EXPECT_NE(merged.error().message.find("os error 5"), std::string::npos) << merged.error().message;
        EXPECT_EQ(read_file(folder / "2026-03-14.json"), before);
        EXPECT_TRUE(temporaries_in(folder).empty());
    }
}

constexpr const char* killed_folder_variable = "AMPORA_HOURLY_KILLED_FOLDER";
constexpr const char* killed_step_variable = "AMPORA_HOURLY_KILLED_STEP";

// Runs only inside the copy of the test binary that the next test starts, and dies there mid-write.
TEST(HourlyStoreChild, KilledWhileWriting)
{
    const char* folder = std::getenv(killed_folder_variable);
    const char* step = std::getenv(killed_step_variable);
    // Both variables are needed, so an ordinary run of the whole binary passes over this test.
    if (!folder || !step)
        GTEST_SKIP() << "started by HourlyStore.ATemporaryOfAKilledWriteGoesAtTheNextOpen";
    HourlyDay changed = store_day();
    changed.updated_at = "later";
    library::files::ScopedIoFaults faults(ampora::testing::kill_at_step(step));
    // Should the merge return, the child ends normally instead of by SIGKILL, and the parent's
    // check of its status fails.
    ASSERT_TRUE(merge_into(folder, changed));
}

TEST(HourlyStore, ATemporaryOfAKilledWriteGoesAtTheNextOpen)
{
    for (const std::string& step : ampora::testing::write_steps) {
        SCOPED_TRACE(step);
        // Each step needs a folder of its own: this process sweeps a given path only once, so a
        // reused one would keep its second leftover.
        TempFolder temp;
        fs::path folder = store_dir(temp.path());
        // Written as a stored day is, without opening the store: this process opens it first after the kill.
        write_file(folder / "2026-03-14.json", write_day(store_day()));
        std::string before = read_file(folder / "2026-03-14.json");
        int status = ampora::testing::run_copy("HourlyStoreChild.KilledWhileWriting",
            { std::string(killed_folder_variable) + "=" + folder.string(),
                std::string(killed_step_variable) + "=" + step });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // Proves that the kill left something behind; without that, the empty list after the read
        // would mean nothing.
        ASSERT_EQ(temporaries_in(folder).size(), 1U);
        // This process opens the folder afresh: the first read clears what the killed write left.
        auto stored = read(folder, "2026-03-14");
        ASSERT_TRUE(stored && *stored);
        EXPECT_TRUE(temporaries_in(folder).empty());
        EXPECT_EQ(read_file(folder / "2026-03-14.json"), before);
    }
}

// A temporary while another running copy holds the folder's lock may be that copy's write under way: it stays.
TEST(HourlyStore, AWriteUnderWayElsewhereKeepsItsTemporary)
{
    TempFolder other;
    fs::path elsewhere = store_dir(other.path());
    fs::create_directories(elsewhere);
    // Has the form the sweep looks for, ".tmp" and six letters or digits, ten characters in all.
    // The other file only ends in ".tmp" and must stay.
    write_file(elsewhere / ".tmpAb12Cd", "{\"day\":");
    write_file(elsewhere / "notes.tmp", "kept");
    {
        // Holds the folder's lock until the end of this block.
        ampora::testing::HeldElsewhere held(elsewhere);
        // The read itself does not wait for the lock; it only skips the sweep.
        ASSERT_TRUE(read(elsewhere, "2026-03-14"));
        EXPECT_EQ(temporaries_in(elsewhere).size(), 1U);
    }
    // The skipped sweep did not mark the folder as done, so this read, with the lock free, clears
    // the temporary.
    ASSERT_TRUE(read(elsewhere, "2026-03-14"));
    EXPECT_TRUE(temporaries_in(elsewhere).empty());
    EXPECT_TRUE(fs::exists(elsewhere / "notes.tmp"));
}

// Each merge adds a zone of its own, so a merge that missed another's write shows as a missing zone.
void merge_new_zone(const fs::path& folder, const std::string& code)
{
    // The default date sends all writers to the same file.
    HourlyDay day = store_day();
    day.zones[code].load_mw[0] = 1.0;
    auto merged = merge_into(folder, day);
    ASSERT_TRUE(merged) << merged.error().message;
}

std::string zone_code(std::string_view writer, int number)
{
    // The writer's name keeps equal numbers apart, as in "child-0" and "main-0", so no two merges
    // share a zone.
    return std::string(writer) + "-" + std::to_string(number);
}

constexpr const char* child_folder_variable = "AMPORA_HOURLY_MERGE_CHILD";
// Used both for the child's loop and for the parent's expected total.
constexpr int child_merges = 150;

// Runs only inside the copy of the test binary that the next test starts.
TEST(HourlyStoreChild, MergesItsOwnZones)
{
    const char* folder = std::getenv(child_folder_variable);
    if (!folder)
        GTEST_SKIP() << "started by HourlyStore.TwoProcessesMergingOneDayLoseNoZone";
    for (int i = 0; i < child_merges; ++i)
        merge_new_zone(folder, zone_code("child", i));
}

TEST(HourlyStore, TwoProcessesMergingOneDayLoseNoZone)
{
    TempFolder temp;
    fs::path folder = store_dir(temp.path());
    std::string variable = std::string(child_folder_variable) + "=" + folder.string();
    // The vector holds bare pointers, so `variable` has to live until the spawn. The inherited
    // entries follow it, and a null pointer ends the list as `posix_spawn` requires.
    std::vector<char*> environment { variable.data() };
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=HourlyStoreChild.MergesItsOwnZones";
    // Linux's link to the running binary, so the child has the same tests.
    std::string program = fs::read_symlink("/proc/self/exe").string();
    char* arguments[] = { program.data(), filter.data(), nullptr };
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);

    // Two threads of this process write the same day for as long as the child runs.
    std::atomic<bool> child_done = false;
    // A plain int is enough: only the second thread changes it, and this thread reads it after the
    // join.
    int thread_merges = 0;
    // No assertion that could return from this test stands between here and the join, because
    // destroying a joinable thread ends the program.
    std::thread second([&] {
        while (!child_done)
            merge_new_zone(folder, zone_code("thread", thread_merges++));
    });
    int status = 0;
    pid_t ended = 0;
    int main_merges = 0;
    // With WNOHANG, 0 means the child is still running. Its process id ends the loop, and so does
    // -1 on an error, which the check of `ended` catches.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0)
        merge_new_zone(folder, zone_code("main", main_merges++));
    // Has to come before the join, or the second thread would go on merging and the join would not
    // return.
    child_done = true;
    second.join();
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto stored = read(folder, "2026-03-14");
    ASSERT_TRUE(stored && *stored);
    // One zone per merge, so 150 from the child, 40 from the thread and 60 from here must give
    // 250. A merge that started from an outdated file would drop a zone and lower the count.
    EXPECT_EQ((*stored)->zones.size(), static_cast<size_t>(child_merges + thread_merges + main_merges));
    EXPECT_TRUE(temporaries_in(folder).empty());
}

}
}

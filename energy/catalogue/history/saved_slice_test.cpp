// Saved captures in a real library: finding them, their day indexes, and the slices read from them.
#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/reading_history.h"
#include "energy/catalogue/index_write_back.h"
#include "library/access.h"
#include "library/files/io_seam.h"

#include "tests/support/capture_generator.h"
#include "tests/support/library_folder.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace quillon_lib::library::energy::history {
namespace {

namespace fs = std::filesystem;
namespace json = ampora::json;
using energy_snapshot::testing::capture_item_id;
using energy_snapshot::testing::generated_capture;
using energy_snapshot::testing::store_capture;

// Runs the history reading against a real library on disk: a generated capture is stored, its file
// or day index is changed by hand, and the outcome and the rewritten index are compared. The
// fixture's sliced() goes the whole way from locations through saved_slice to the write-back and
// waits for it, so a test can read the index file straight afterwards. The write-back object is
// shared by the tests in this process, so those that count file steps first wait for earlier
// writes to end.
const Period in_march { "2024-03-01", "2024-03-31" };
const Period in_april { "2024-04-01", "2024-04-30" };

// Each test starts with one stored capture of 2024-03-05, which in_march covers and in_april does
// not, and with no index beside it yet.
class SavedCaptures : public ::testing::Test {
protected:
    SavedCaptures()
    {
        // The project comes first because storing needs it. The id is taken from the capture and
        // then used to look up its path, and at() throws if the capture was not stored under that
        // id.
        m_project = project_library(m_folder.library()).value().project;
        m_capture = generated_capture("2024-03-05");
        m_id = capture_item_id(m_capture);
        m_path = store_capture(m_folder.library(), m_project, m_capture).paths.at(m_id);
    }
    fs::path folder() const { return m_folder.root() / "European energy"; }
    fs::path file() const { return folder() / m_path; }
    fs::path index_file() const { return file().parent_path() / date_index_name(m_id); }
    Locations found() { return locations(m_folder.library(), Verify::Yes).value(); }
    // The capture at `path` sliced, and the day indexes that needed written back, as after a reply.
    SliceOutcome sliced(std::string_view path, const Period& period)
    {
        // Listed anew on each call, since the write-back below takes the folder handles away.
        Locations listed = found();
        std::vector<PendingIndex> indexes;
        auto met = saved_slice(listed.folder, m_id, path, Scope::Country, "DE", period, indexes);
        // Follows saved_slice, which still needs the folder that is moved here. Without the wait
        // after it, a test could look for the index before it is written.
        IndexWriteBack::shared().write(std::move(listed.root), std::move(listed.folder), std::move(indexes));
        IndexWriteBack::shared().wait();
        return met;
    }
    SliceOutcome outcome(const Period& period) { return sliced(m_path, period); }
    // The library's lock, held as a library operation holds it while the handle lives.
    std::unique_ptr<files::Dir> library_lock()
    {
        auto locked = lock_root(m_folder.root());
        // Throws where a test would assert, because gtest's fatal assertions need a function
        // returning void.
        if (!locked || !*locked)
            throw std::runtime_error("The library's lock could not be taken.");
        // Moved to the heap so the lock lasts exactly as long as the returned pointer.
        return std::make_unique<files::Dir>(std::move(**locked));
    }
    // Builds the fingerprint from a plain stat, as a check on the one the library stored. It
    // covers size and times, so it has to be taken after the last change to the capture file.
    std::string file_fingerprint() const
    {
        struct stat status { };
        EXPECT_EQ(::stat(file().c_str(), &status), 0);
        files::Status seen;
        seen.device = status.st_dev;
        seen.inode = status.st_ino;
        seen.size = static_cast<uint64_t>(status.st_size);
        seen.modified = { status.st_mtim.tv_sec, status.st_mtim.tv_nsec };
        seen.changed = { status.st_ctim.tv_sec, status.st_ctim.tv_nsec };
        return fingerprint(seen);
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    library::testing::LibraryFolder m_folder;
    std::string m_project;
    energy_snapshot::EnergySnapshot m_capture;
    std::string m_id;
    std::string m_path;
};

TEST_F(SavedCaptures, LocationsFindsTheEnergyProjectsCaptures)
{
    auto listed = found();
    ASSERT_EQ(listed.captures.size(), 1u);
    EXPECT_EQ(listed.captures[0].item_id, m_id);
    EXPECT_EQ(listed.captures[0].path, m_path);
    EXPECT_TRUE(m_path.starts_with("Sources/Captures/"));
}

TEST_F(SavedCaptures, AReadCaptureGetsItsIndexAndIsThenPassedOverWithoutReading)
{
    // Storing a capture makes no index; the first request that reads it does.
    EXPECT_FALSE(fs::exists(index_file()));
    ASSERT_TRUE(std::holds_alternative<Slice>(outcome(in_march)));
    auto index = read_date_index(read(index_file())).value();
    EXPECT_EQ(index.revision, file_fingerprint());
    EXPECT_EQ(index.days, (std::set<std::string> { "2024-03-05" }));

    // The capture turned to garbage, with an index made for exactly that file: a period outside
    // the index's days never reads it, one inside does and skips it.
    {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << "garbage";
    }
    // Written after the garbage, because the revision has to match the file as it now stands for
    // the index to be believed.
    std::string garbage_index = R"({"revision":")" + file_fingerprint() + R"(","days":["2024-03-05"]})";
    {
        std::ofstream(index_file(), std::ios::binary | std::ios::trunc) << garbage_index;
    }
    // Reading the garbage would have given Skipped, so this outcome shows that the index alone
    // answered.
    EXPECT_TRUE(std::holds_alternative<NothingInPeriod>(outcome(in_april)));
    // The index lists a March day, so the file is read and fails its check.
    EXPECT_TRUE(std::holds_alternative<Skipped>(outcome(in_march)));
    // The failed check comes before any index is queued, so the planted one is still there byte
    // for byte.
    EXPECT_EQ(read(index_file()), garbage_index);
}

TEST_F(SavedCaptures, ATouchedCaptureIsReadAgainAndItsIndexRebuilt)
{
    ASSERT_TRUE(std::holds_alternative<Slice>(outcome(in_march)));
    std::string first = read(index_file());
    // Access and modification time, each 1,000,000,000 seconds and 5 nanoseconds. The bytes stay
    // the same while the fingerprint does not.
    timespec times[2] = { { 1'000'000'000, 5 }, { 1'000'000'000, 5 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    // Even a request that finds nothing brings the index up to date with the touched file.
    EXPECT_TRUE(std::holds_alternative<NothingInPeriod>(outcome(in_april)));
    std::string second = read(index_file());
    EXPECT_NE(second, first);
    EXPECT_EQ(read_date_index(second)->revision, file_fingerprint());
    // The revision holds the modification time as seconds and then nanoseconds, so the planted
    // values can be found in it.
    EXPECT_NE(second.find(":1000000000:5:"), std::string::npos);
}

TEST_F(SavedCaptures, AStaleOrOversizedIndexIsNoIndex)
{
    // Both texts claim a single April day, so believing either would answer March with nothing.
    // The first names a revision that is not this file's; the second has the right revision, but
    // its padding alone is as long as the size limit.
    for (const std::string& index : std::vector<std::string> { R"({"revision":"0:0:0:0:0:0:0","days":["2024-04-02"]})",
             R"({"revision":")" + file_fingerprint() + R"(","days":["2024-04-02"],"pad":")"
                 + std::string(date_index_limit, 'x') + "\"}" }) {
        {
            std::ofstream(index_file(), std::ios::binary | std::ios::trunc) << index;
        }
        EXPECT_TRUE(std::holds_alternative<Slice>(outcome(in_march)));
        // The slice came from reading the capture, and that reading replaced the planted index
        // with one made for this file.
        EXPECT_EQ(read_date_index(read(index_file()))->revision, file_fingerprint());
    }
}

// A copied or restored library: the capture a new file (new inode and times). Its index, its
// days changed to leave March out, tells a request that trusts it from one that parsed the capture.
TEST_F(SavedCaptures, ACopiedCaptureOfTheSameBytesIsKnownByItsIndexWithoutParsing)
{
    // The first request makes the genuine index. Its text and the capture's bytes are kept, so
    // each case starts from the same pair.
    ASSERT_TRUE(std::holds_alternative<Slice>(outcome(in_march)));
    const std::string stored = read(file());
    const std::string made = read(index_file());
    enum class Met { ByIndex, Parsed };
    struct Case {
        const char* name;
        std::function<std::string(std::string)> bytes;
        Met met;
    };
    const std::vector<Case> cases {
        { "the same bytes", [](std::string bytes) { return bytes; }, Met::ByIndex },
        { "other bytes of the same size",
            [](std::string bytes) {
                // Offset 13 is the last letter of the matched text. Changing its case alters the
                // content and keeps the size, so size alone cannot tell the two files apart.
                auto at = bytes.find("invalid/entsoe");
                EXPECT_NE(at, std::string::npos);
                bytes[at + 13] = 'E';
                return bytes;
            },
            Met::Parsed },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto index = json::read(made).value();
        // A planted day the capture does not have. A request that believes the index finds nothing
        // in March, while one that parses the capture finds the slice. The rest of the index, with
        // the old file's revision, is kept.
        index["days"] = json::Value::array({ "2024-01-01" });
        {
            std::ofstream(index_file(), std::ios::binary | std::ios::trunc) << index.dump();
        }
        // Written next to the original and then renamed over it. Both files exist for a moment, so
        // the new one is sure to have another inode.
        const fs::path copy = file().string() + ".copy";
        {
            std::ofstream(copy, std::ios::binary) << test.bytes(stored);
        }
        fs::rename(copy, file());

        auto met = outcome(in_march);
        EXPECT_EQ(std::holds_alternative<NothingInPeriod>(met), test.met == Met::ByIndex);
        EXPECT_EQ(std::holds_alternative<Slice>(met), test.met == Met::Parsed);
        // Named for the new file either way, so the next request knows it by its fingerprint.
        auto rewritten = read_date_index(read(index_file())).value();
        EXPECT_EQ(rewritten.revision, file_fingerprint());
        // The days tell how the index was rewritten: kept as planted when the bytes were
        // recognised, taken from the capture when it was parsed.
        EXPECT_EQ(rewritten.days.contains("2024-03-05"), test.met == Met::Parsed);
        auto listed = found();
        // Made after found(), so files opened by the listing are not counted.
        library::testing::OpenedNames opened;
        std::vector<PendingIndex> none;
        // April is in neither the planted nor the genuine days, so in both cases the index settles
        // the request. The capture is not opened and no index is queued.
        EXPECT_TRUE(std::holds_alternative<NothingInPeriod>(
            saved_slice(listed.folder, m_id, m_path, Scope::Country, "DE", in_april, none)));
        EXPECT_EQ(opened.count(fs::path(m_path).filename().string()), 0u);
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(SavedCaptures, AReplacedOrForeignCaptureIsSkipped)
{
    // A valid capture of another day, written where the fixture's capture was. It can be read, but
    // it does not belong to the id asked for.
    auto other = generated_capture("2024-03-06");
    {
        std::ofstream(file(), std::ios::binary | std::ios::trunc)
            << energy_snapshot::write_snapshot(other, json::Layout::Pretty);
    }
    EXPECT_TRUE(std::holds_alternative<Skipped>(outcome(in_march)));
    // Here the folder that should hold the capture does not exist, which ends the request before
    // any file is looked at.
    EXPECT_TRUE(std::holds_alternative<Skipped>(sliced("Sources/Captures/gone/Europe.json", in_march)));
}

TEST_F(SavedCaptures, ANewInodeSendsLocationsToTheSnapshot)
{
    // Read before the removal, since the same bytes go into a new file at the same path.
    std::string bytes = read(file());
    fs::remove(file());
    {
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    auto listed = found();
    ASSERT_EQ(listed.captures.size(), 1u);
    EXPECT_EQ(listed.captures[0].item_id, m_id);
    // Uses the path from the new listing, so finding the capture and slicing it are checked
    // together.
    EXPECT_TRUE(std::holds_alternative<Slice>(sliced(listed.captures[0].path, in_march)));
}

// The day indexes a request made are written after it, under the library's lock, which a library
// operation holds here meanwhile, and without a flush, as a cache; the next request, served from
// them, answers the same.
TEST_F(SavedCaptures, TheHistoryOfEveryCapture)
{
    // A second capture outside March: it must add neither a slice nor a skipped count to the
    // reply.
    store_capture(m_folder.library(), m_project, generated_capture("2024-04-02"));
    // Lets writes queued earlier finish before the counter below is installed.
    IndexWriteBack::shared().wait();
    std::atomic<int> flushed { 0 };
    // Counts flushes and lets every step go ahead. The counter is atomic because the write-back
    // runs on another thread.
    files::ScopedIoFaults seam([&](files::IoStep step, std::string_view) {
        flushed += step == files::IoStep::Fsync ? 1 : 0;
        return files::IoFault::none();
    });
    std::string text;
    {
        auto locked = library_lock();
        text = saved_history(found(), Scope::Zone, "Z0", in_march);
        // The request has replied, but the writer needs the lock held here, so no index can be
        // there yet.
        EXPECT_FALSE(fs::exists(index_file()));
    }
    // Outside the block on purpose: waiting while the lock is held would not end, since the writer
    // is waiting for that lock.
    IndexWriteBack::shared().wait();
    EXPECT_EQ(read_date_index(read(index_file())).value().revision, file_fingerprint());
    EXPECT_EQ(flushed, 0);
    auto reply = json::read(text).value();
    ASSERT_EQ(reply["slices"].size(), 1u);
    EXPECT_EQ(reply["slices"][0]["capturedAt"], "2024-03-05T12:00:00.000000000Z");
    // A zone request leaves the country part null.
    EXPECT_TRUE(reply["slices"][0]["country"].is_null());
    EXPECT_EQ(reply["skipped"], 0);
    // This time the indexes are in place, and the reply must still be the same text, byte for
    // byte.
    EXPECT_EQ(saved_history(found(), Scope::Zone, "Z0", in_march), text);
    // A place the captures do not know is an empty result, not a skipped capture.
    EXPECT_EQ(saved_history(found(), Scope::Zone, "nowhere", in_march), R"({"slices":[],"skipped":0})");
}

// A capture deleted after a request read it, before the day index the request made for it is
// written back: the request itself writes nothing, and the writer, waiting for the library's lock
// behind the deletion, writes only the other capture's index and leaves nothing where the deleted
// one was.
TEST_F(SavedCaptures, ACaptureDeletedBeforeItsIndexIsWrittenBackLeavesNoIndexBehind)
{
    auto other = generated_capture("2024-04-02");
    const std::string open = capture_item_id(other);
    const fs::path other_folder = folder() / store_capture(m_folder.library(), m_project, other).paths.at(open);
    IndexWriteBack::shared().wait();
    // Steps are told apart by thread: those of the request run on this one, those of the
    // write-back on another.
    const auto request_thread = std::this_thread::get_id();
    std::atomic<bool> requesting { false };
    std::atomic<int> request_steps { 0 };
    std::atomic<int> written_back { 0 };
    files::ScopedIoFaults seam([&](files::IoStep step, std::string_view) {
        // Counted only while `requesting` is set, so the deletion, which is called from this same
        // thread, stays out of the count.
        if (std::this_thread::get_id() == request_thread)
            request_steps += requesting ? 1 : 0;
        else if (step == files::IoStep::Rename)
            ++written_back;
        return files::IoFault::none();
    });
    {
        // Held through both the request and the deletion, so the writer cannot slip in between
        // them.
        auto locked = library_lock();
        requesting = true;
        auto reply = json::read(saved_history(found(), Scope::Country, "DE", in_march)).value();
        requesting = false;
        EXPECT_EQ(reply["slices"].size(), 1u);
        auto deleted = m_folder.library().delete_captures(m_project, { m_id }, open, bundled_id::ID());
        ASSERT_TRUE(deleted) << deleted.error().message;
    }
    IndexWriteBack::shared().wait();
    EXPECT_EQ(request_steps, 0);
    // Both captures had an index queued, but a single rename happened: the one for the capture
    // that still exists.
    EXPECT_EQ(written_back, 1);
    // The writer must not bring the deleted capture's folder back just to put an index in it.
    EXPECT_FALSE(fs::exists(file().parent_path()));
    EXPECT_TRUE(fs::exists(other_folder.parent_path() / date_index_name(open)));
}

TEST_F(SavedCaptures, CapturesMarkedDeletedNeverAppear)
{
    fs::path index = folder() / ".pellam" / "nightly" / "index.json";
    auto value = json::read(read(index)).value();
    // Puts the mark straight into the project's index file, leaving the capture file in place.
    value["entries"][m_id]["edit"] = { { "energyDeleted", true } };
    {
        std::ofstream(index, std::ios::binary | std::ios::trunc) << json::write(value);
    }
    EXPECT_TRUE(found().captures.empty());
    // The file is still on disk, so it is the mark that hides the capture from the listing.
    EXPECT_TRUE(fs::exists(file()));
}

TEST(EnergyProject, AnEmptyLibraryGetsItsProjectOnceAndNoCaptures)
{
    library::testing::LibraryFolder folder;
    auto listed = locations(folder.library(), Verify::Yes);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->captures.empty());
    auto first = project_library(folder.library()).value();
    auto again = project_library(folder.library()).value();
    // Asking again gives the same project and still one in the snapshot, so a repeated call adds
    // no second one.
    EXPECT_EQ(first.project, again.project);
    EXPECT_EQ(again.snapshot.projects.size(), 1u);
    EXPECT_EQ(again.snapshot.projects[0].name, "European energy");
    EXPECT_EQ(again.snapshot.projects[0].color, "green");
    EXPECT_TRUE(project_dir(folder.library(), first.project));
    // With its folder gone the project is still named by its id, yet project_dir has to fail
    // instead of handing out a folder.
    fs::remove_all(folder.root() / "European energy");
    EXPECT_FALSE(project_dir(folder.library(), first.project));
}

}
}

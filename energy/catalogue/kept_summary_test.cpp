// The entry kept in each capture's day index: a first listing without the summaries cache lists
// from it without reading the captures, and reads a capture whose file is not the one its index
// was made for.
#include "energy/catalogue/kept_summary.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/captures_ahead.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/index_write_back.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/records/snapshot_json.h"
#include "library/files/io_seam.h"
#include "platform/fs/flock.h"
#include "platform/time/utc.h"
#include "tests/support/energy_library.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
namespace snap = energy_snapshot;

const DayIndexer with_day_index
    = [](const files::Dir& folder, std::string_view item_id, const files::Status& status, std::string_view bytes,
          const snap::EnergySnapshot& capture) -> ampora::Result<void> {
    history::index_capture(folder, item_id, status, bytes, capture);
    return {};
};

class KeptSummary : public ::testing::Test {
protected:
    KeptSummary()
    {
        auto board = testing::capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-03-01");
        board.sources.push_back({ "generationWeek", "Week", "2026-03-01", "https://x.test", false, "" });
        for (const auto& capture : { board, testing::capture("2026-03-03T06:00:00Z") }) {
            auto stored = add_capture(
                m_energy.library(), m_energy.project(), m_energy.snapshot(), capture, ChatRow::Without, with_day_index);
            EXPECT_TRUE(stored) << stored.error().message;
            m_keys.push_back(capture_key(capture).value());
        }
    }

    // A first listing: nothing kept in this process.
    std::vector<SnapshotEntry> first_listing()
    {
        SummaryCache::shared().retain(m_energy.library().root().string(), {});
        auto listed = catalogue(m_energy.library(), m_energy.project(), m_energy.snapshot());
        EXPECT_TRUE(listed) << listed.error().message;
        return listed ? *listed : std::vector<SnapshotEntry> {};
    }

    // A first listing and the day indexes it writes after answering.
    std::vector<SnapshotEntry> first_listing_written()
    {
        auto listed = first_listing();
        IndexWriteBack::shared().wait();
        return listed;
    }

    fs::path folder_of(const std::string& key) const { return m_energy.folder() / "Sources/Captures" / key; }
    fs::path capture_of(const std::string& key) const { return folder_of(key) / "Europe.json"; }
    fs::path index_of(const std::string& key) const
    {
        return folder_of(key) / history::date_index_name(std::string(capture_item_prefix) + key);
    }

    testing::EnergyLibrary m_energy;
    std::vector<std::string> m_keys;
};

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ampora::json::Value index_value(const fs::path& path) { return ampora::json::read(file_text(path)).value(); }

void write_index_value(const fs::path& path, const ampora::json::Value& index)
{
    ampora::json::TextWriter out(ampora::json::Layout::Compact);
    out.value(index);
    std::ofstream(path, std::ios::trunc | std::ios::binary) << out.text();
}

// The same bytes in a new file, as a copy or a restore from backup makes them: a new inode and times.
void copy_in_place(const fs::path& path)
{
    const fs::path copy = path.string() + ".copy";
    fs::copy_file(path, copy);
    fs::rename(copy, path);
}

// The storage feed's detail in the entry the index keeps, changed, so that a listing that serves
// the kept entry is told from one that read the capture.
void mark_kept_detail(const fs::path& index_path)
{
    auto index = index_value(index_path);
    for (auto& feed : index[std::string(kept_summary_member)]["feeds"]) {
        if (feed["key"] == "storage")
            feed["detail"] = "Kept beside the capture.";
    }
    write_index_value(index_path, index);
}

std::string storage_detail(const SnapshotEntry& entry)
{
    auto storage = std::ranges::find(entry.feeds, "storage", &FeedSummary::key);
    return storage == entry.feeds.end() ? "" : storage->detail;
}

TEST_F(KeptSummary, AFirstListingReadsNoCaptureAndListsWhatTheCapturesSay)
{
    m_energy.snapshot();
    std::vector<SnapshotEntry> kept;
    {
        library::testing::OpenedNames opened;
        kept = first_listing();
        EXPECT_EQ(opened.count("Europe.json"), 0u);
    }
    for (const auto& key : m_keys)
        fs::remove(index_of(key));
    EXPECT_EQ(kept, first_listing());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.back().boardDay, "2026-03-01");
}

// Captures read from their files, their day indexes gone: each is listed as its summary says, its
// archive mark kept, and the indexes written behind the listing keep the same entries.
TEST_F(KeptSummary, CapturesReadFromTheirFilesListAsTheirSummariesSay)
{
    const std::string older = std::string(capture_item_prefix) + m_keys[0];
    const std::string newer = std::string(capture_item_prefix) + m_keys[1];
    ASSERT_TRUE(m_energy.library().archive_captures(m_energy.project(), { older }, true));
    for (const auto& key : m_keys)
        fs::remove(index_of(key));
    const store::Snapshot snapshot = m_energy.snapshot();
    const files::Dir project = project_dir(m_energy.library(), m_energy.project()).value();
    auto summary_of = [&](const std::string& id, bool archived) {
        return summary(id, read_capture(project, snapshot.paths, id).value(), archived);
    };

    auto listed = first_listing_written();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], summary_of(newer, false));
    EXPECT_EQ(listed[1], summary_of(older, true));
    EXPECT_EQ(entry_in_index(file_text(index_of(m_keys[0])), older), summary_of(older, false));
    EXPECT_EQ(entry_in_index(file_text(index_of(m_keys[0])), newer), std::nullopt);
}

// A capture changed from outside keeps its old index beside it; an index copied from another
// capture names that capture's file. Neither is served.
TEST_F(KeptSummary, AnIndexMadeForAnotherFileIsNotServed)
{
    const std::string newer_id = std::string(capture_item_prefix) + m_keys[1];
    const auto expected = first_listing();
    // The older capture's file written again, with a feed result it did not have.
    auto changed = testing::capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-03-01");
    changed.feedResults.front().detail = "Storage readings, corrected.";
    std::ofstream(folder_of(m_keys[0]) / "Europe.json", std::ios::trunc)
        << snap::write_snapshot(changed, ampora::json::Layout::Pretty);
    fs::copy_file(index_of(m_keys[0]), index_of(m_keys[1]), fs::copy_options::overwrite_existing);

    library::testing::OpenedNames opened;
    auto listed = first_listing();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(opened.count("Europe.json"), 2u);
    EXPECT_EQ(listed.front(), expected.front());
    EXPECT_EQ(listed.front().id, newer_id);
    auto storage = std::ranges::find(listed.back().feeds, "storage", &FeedSummary::key);
    ASSERT_NE(storage, listed.back().feeds.end());
    EXPECT_EQ(storage->detail, "Storage readings, corrected.");
}

// A copied library: every capture a new file of the same bytes. Its kept entries serve, and its
// day indexes are made again for the new files, so the next first listing opens no capture.
TEST_F(KeptSummary, ACopiedCaptureOfTheSameBytesListsFromItsKeptEntry)
{
    first_listing();
    for (const auto& key : m_keys) {
        mark_kept_detail(index_of(key));
        copy_in_place(capture_of(key));
    }
    auto listed = first_listing_written();
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& entry : listed)
        EXPECT_EQ(storage_detail(entry), "Kept beside the capture.");

    library::testing::OpenedNames opened;
    EXPECT_EQ(first_listing(), listed);
    EXPECT_EQ(opened.count("Europe.json"), 0u);
}

void drop_bytes_members(const fs::path& index_path)
{
    auto index = index_value(index_path);
    index.erase("size");
    index.erase("digest");
    write_index_value(index_path, index);
}

// An index that cannot say the file holds the bytes it was made for (an earlier version's, which
// keeps no digest, a missing or damaged one) serves only while its fingerprint holds; else the
// capture is read, and its index written again for the file as it is.
TEST_F(KeptSummary, ACaptureWhoseIndexCannotVouchForItsBytesIsReadAndIndexedAgain)
{
    first_listing();
    const std::string& key = m_keys[0];
    const std::string stored = file_text(capture_of(key));
    enum class Listed { Kept, Read };
    struct Case {
        const char* name;
        std::function<void(const fs::path& capture, const fs::path& index)> change;
        Listed listed;
    };
    const std::vector<Case> cases {
        { "an earlier version's index, the file as it was",
            [](const fs::path&, const fs::path& index) {
                drop_bytes_members(index);
                mark_kept_detail(index);
            },
            Listed::Kept },
        { "an earlier version's index, the file copied",
            [](const fs::path& capture, const fs::path& index) {
                drop_bytes_members(index);
                mark_kept_detail(index);
                copy_in_place(capture);
            },
            Listed::Read },
        { "no index", [](const fs::path&, const fs::path& index) { fs::remove(index); }, Listed::Read },
        { "a damaged index",
            [](const fs::path&, const fs::path& index) { std::ofstream(index, std::ios::trunc) << "{\"revision\": "; },
            Listed::Read },
        { "other bytes of the same size",
            [](const fs::path& capture, const fs::path& index) {
                mark_kept_detail(index);
                std::string bytes = file_text(capture);
                auto at = bytes.find("Storage");
                ASSERT_NE(at, std::string::npos);
                bytes[at] = 's';
                std::ofstream(capture, std::ios::trunc | std::ios::binary) << bytes;
            },
            Listed::Read },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.change(capture_of(key), index_of(key));
        auto listed = first_listing_written();
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(storage_detail(listed.back()) == "Kept beside the capture.", test.listed == Listed::Kept);
        if (test.listed == Listed::Read) {
            library::testing::OpenedNames opened;
            EXPECT_EQ(first_listing(), listed);
            EXPECT_EQ(opened.count("Europe.json"), 0u);
        }
        // The capture as stored, indexed again, for the next case.
        std::ofstream(capture_of(key), std::ios::trunc | std::ios::binary) << stored;
        fs::remove(index_of(key));
        first_listing_written();
    }
}

// A listing meets its captures a window ahead of reading them: in a copied library, where every
// capture must be read, each is still listed as its file is when its turn comes, and opened once.
TEST(CapturesAhead, ACopiedLibraryListsEachCaptureAsItIsWhenItsTurnComes)
{
    testing::EnergyLibrary energy;
    const size_t count = captures_ahead + 8;
    std::vector<fs::path> files;
    const auto first = ampora::utc::parse_day("2026-01-01").value();
    // A dated capture of each day.
    auto capture_of = [&](size_t day) {
        std::string date = ampora::utc::format_day(first + std::chrono::days(day));
        return testing::capture(date + "T06:00:00Z", date);
    };
    for (size_t day = 0; day < count; ++day) {
        auto capture = capture_of(day);
        ASSERT_TRUE(add_capture(
            energy.library(), energy.project(), energy.snapshot(), capture, ChatRow::Without, with_day_index));
        files.push_back(energy.folder() / "Sources/Captures" / capture_key(capture).value() / "Europe.json");
    }
    for (const auto& file : files)
        copy_in_place(file);
    // Changed from outside: the newest cut short, one in the middle given other words; the window
    // meets the last ones while the first are read.
    fs::resize_file(files.back(), fs::file_size(files.back()) / 2);
    const size_t changed = count / 2;
    auto rewritten = capture_of(changed);
    rewritten.feedResults.front().detail = "Storage readings, corrected.";
    std::ofstream(files[changed], std::ios::trunc) << snap::write_snapshot(rewritten, ampora::json::Layout::Pretty);

    SummaryCache::shared().retain(energy.library().root().string(), {});
    library::testing::OpenedNames opened;
    auto listed = catalogue(energy.library(), energy.project(), energy.snapshot());
    IndexWriteBack::shared().wait();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(listed->size(), count);
    EXPECT_EQ(opened.count("Europe.json"), count);
    // Newest first.
    EXPECT_TRUE(storage_detail(listed->front()).starts_with("Cannot read this snapshot."))
        << storage_detail(listed->front());
    EXPECT_EQ(storage_detail((*listed)[count - 1 - changed]), "Storage readings, corrected.");
    for (size_t at = 1; at < count; ++at) {
        if (at != count - 1 - changed) {
            EXPECT_EQ(storage_detail((*listed)[at]), storage_detail((*listed)[count - 1])) << at;
        }
    }
}

// A capture deleted while the listing's day index for it is written back. The deletion runs at
// the writer's first write of the index when the library's lock is free then, as every library
// operation takes it; else as soon as the writer is done. Either way nothing stays where the
// capture was.
TEST_F(KeptSummary, ACaptureDeletedAsItsIndexIsWrittenBackLeavesNoIndexBehind)
{
    const std::string deleted = std::string(capture_item_prefix) + m_keys[0];
    const std::string open = std::string(capture_item_prefix) + m_keys[1];
    fs::remove(index_of(m_keys[0]));
    auto delete_capture = [&] { return delete_snapshots(m_energy.library(), { deleted }, open); };
    std::optional<ampora::Result<std::vector<SnapshotEntry>>> deletion;
    {
        const auto listing_thread = std::this_thread::get_id();
        std::atomic<bool> met { false };
        files::ScopedIoFaults seam([&](files::IoStep, std::string_view) {
            if (std::this_thread::get_id() != listing_thread && !met.exchange(true)) {
                auto root = files::Dir::root(m_energy.library().root(), files::Create::No);
                EXPECT_TRUE(root && *root);
                auto attempt = root && *root ? ampora::fs::try_lock_exclusive((*root)->fd())
                                             : ampora::Result<ampora::fs::LockAttempt>(ampora::fail("No root"));
                if (attempt && *attempt == ampora::fs::LockAttempt::Locked)
                    deletion.emplace(delete_capture());
            }
            return files::IoFault::none();
        });
        first_listing_written();
        EXPECT_TRUE(met);
    }
    if (!deletion)
        deletion.emplace(delete_capture());
    ASSERT_TRUE(*deletion) << deletion->error().message;
    IndexWriteBack::shared().wait();
    EXPECT_FALSE(fs::exists(folder_of(m_keys[0])));
    EXPECT_TRUE(fs::exists(index_of(m_keys[1])));
}

}
}

// Tests of the listing kept in the cache folder: the next run starts from it while nothing it was
// made from changed, and lists anew whatever changed while the program was stopped, or when the
// kept file is not whole.
#include "library/store/kept_listing.h"

#include "library/store/index.h"
#include "library/store/library.h"
#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFolder;
using testing::read_file;
using testing::whole_snapshot_text;
using testing::write_file;

// One run of the program on the library: its own Library, keeping its listings in `cache`.
struct ProgramRun {
    ProgramRun(const fs::path& root, const fs::path& cache)
        : library(root)
    {
        library.keep_listing_in(cache);
    }

    std::string listing()
    {
        auto text = library.snapshot_text();
        if (!text)
            throw std::runtime_error(text.error().message);
        std::string listed = **text;
        tag = library.listing_tag(**text);
        // The run is stopped only once what it hands to the cache folder is written.
        library.wait_for_kept_listing();
        return listed;
    }

    Library library;
    std::string tag;
};

// A project of text items, one with an edit; listed once by a first run.
struct KeptLibrary {
    KeptLibrary()
    {
        alpha = folder.add_project("Alpha");
        write_file(alpha / "Sources/a.md", "a source");
        write_file(alpha / "Sources/Captures/day-1/notes.md", "notes");
        write_file(alpha / "Deliverables/note.md", "# Note\n");
        const std::string edited = testing::item_at(folder.snapshot(), "Sources/a.md");
        auto patched
            = folder.library().patch(edited, ampora::json::read(R"({"favourite":true})").value(), std::nullopt);
        if (!patched)
            throw std::runtime_error(patched.error().message);
        ProgramRun first(folder.root(), cache.path());
        listed = first.listing();
        tag = first.tag;
    }

    fs::path kept_file() const { return cache.path() / "library-listings" / kept_listing_name(folder.root()); }

    LibraryFolder folder;
    testing::TempFolder cache;
    fs::path alpha;
    std::string listed;
    std::string tag;
};

TEST(KeptListing, TheNextRunStartsFromTheListingKeptInTheCacheFolder)
{
    KeptLibrary kept;
    ASSERT_TRUE(fs::exists(kept.kept_file()));
    // What a write killed in an earlier run left in a capture folder: the first listing sweeps it.
    const fs::path temporary = kept.alpha / "Sources/Captures/day-1/.write-0e5b7c44-2b7e-4f3f-9d40-0c6a6f1f7b11";
    write_file(temporary, "cut short");

    // What a run killed while it wrote its listing left beside the kept one.
    const fs::path cut_short = kept.kept_file().parent_path() / ".write-7d1f3c2a-9b4e-4c6d-8a2f-1e5b9c0d3f47";
    write_file(cut_short, "cut short");

    ProgramRun next(kept.folder.root(), kept.cache.path());
    next.library.sweep_captures_while_listing();
    EXPECT_EQ(next.listing(), kept.listed);
    EXPECT_EQ(next.tag, kept.tag);
    // Taken from the kept listing: no item's text was read.
    EXPECT_EQ(next.library.text_cache().size(), 0u);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(cut_short));
    EXPECT_FALSE(next.library.capture_sweep_pending());
    EXPECT_EQ(kept.listed, whole_snapshot_text(kept.folder.root()));

    // A change after the start is listed on top of the kept listing as on top of any other.
    write_file(kept.alpha / "Sources/b.md", "b source");
    EXPECT_EQ(next.listing(), whole_snapshot_text(kept.folder.root()));
}

TEST(KeptListing, AKeptFileThatIsNotWholeIsNeverUsed)
{
    struct Case {
        const char* damage;
        std::function<void(std::string&)> apply;
    };
    const Case cases[] = {
        { "cut short", [](std::string& bytes) { bytes.resize(bytes.size() / 2); } },
        { "only its head", [](std::string& bytes) { bytes.resize(kept_head_size()); } },
        { "empty", [](std::string& bytes) { bytes.clear(); } },
        { "a byte of the text changed", [](std::string& bytes) { bytes[kept_head_size() + 20] ^= 1; } },
        { "a byte of the parts changed", [](std::string& bytes) { bytes[bytes.size() - 9] ^= 1; } },
        { "a byte added", [](std::string& bytes) { bytes += '\0'; } },
        { "of another layout", [](std::string& bytes) { bytes[12] ^= 1; } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.damage);
        KeptLibrary kept;
        std::string bytes = read_file(kept.kept_file());
        test.apply(bytes);
        write_file(kept.kept_file(), bytes);

        ProgramRun next(kept.folder.root(), kept.cache.path());
        EXPECT_EQ(next.listing(), kept.listed);
        // Listed anew: every text item read again.
        EXPECT_EQ(next.library.text_cache().size(), 3u);
    }
}

TEST(KeptListing, WhatChangedWhileTheProgramWasStoppedIsListed)
{
    struct Case {
        const char* change;
        std::function<void(KeptLibrary&)> make;
        // Whether the library itself changed, rather than only the kept file.
        bool library_changed = true;
    };
    const Case cases[] = {
        { "a file rewritten", [](KeptLibrary& kept) { write_file(kept.alpha / "Sources/a.md", "another text"); } },
        { "a file added", [](KeptLibrary& kept) { write_file(kept.alpha / "Deliverables/new.md", "# New\n"); } },
        { "a file removed", [](KeptLibrary& kept) { fs::remove(kept.alpha / "Deliverables/note.md"); } },
        { "a folder renamed",
            [](KeptLibrary& kept) {
                fs::rename(kept.alpha / "Sources/Captures/day-1", kept.alpha / "Sources/Captures/day-2");
            } },
        { "the index written by another program",
            [](KeptLibrary& kept) {
                Library other(kept.folder.root());
                auto snapshot = other.snapshot();
                ASSERT_TRUE(snapshot);
                const std::string id = testing::item_at(*snapshot, "Deliverables/note.md");
                ASSERT_TRUE(other.patch(id, ampora::json::read(R"({"title":"Renamed"})").value(), std::nullopt));
            } },
        { "a workflow saved",
            [](KeptLibrary& kept) {
                Library other(kept.folder.root());
                auto snapshot = other.snapshot();
                ASSERT_TRUE(snapshot);
                const auto& built_in = workflows::built_in()[0];
                ASSERT_TRUE(other.save_workflow(snapshot->projects.front().id, built_in.name,
                    workflows::WorkflowPart::Instructions, built_in.instructions, "Other instructions"));
            } },
        { "a project added",
            [](KeptLibrary& kept) { write_file(kept.folder.add_project("Beta") / "Sources/b.md", "b"); } },
        { "the listing of another library put in its place",
            [](KeptLibrary& kept) {
                LibraryFolder other;
                write_file(other.add_project("Alpha") / "Sources/a.md", "a source");
                ProgramRun elsewhere(other.root(), kept.cache.path());
                elsewhere.listing();
                fs::rename(kept.cache.path() / "library-listings" / kept_listing_name(other.root()), kept.kept_file());
            },
            false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        KeptLibrary kept;
        test.make(kept);
        ProgramRun next(kept.folder.root(), kept.cache.path());
        const std::string listed = next.listing();
        EXPECT_EQ(listed != kept.listed, test.library_changed);
        EXPECT_EQ(listed, whole_snapshot_text(kept.folder.root()));
    }
}

// A listing that stands as kept needs no index; what comes after it reads them as ever.
TEST(KeptListing, WhatFollowsAListingTakenFromTheKeptOneReadsTheIndexes)
{
    KeptLibrary kept;
    ProgramRun next(kept.folder.root(), kept.cache.path());
    ASSERT_EQ(next.listing(), kept.listed);
    auto snapshot = next.library.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    const std::string id = testing::item_at(*snapshot, "Deliverables/note.md");
    auto patched = next.library.patch(id, ampora::json::read(R"({"title":"Renamed"})").value(), std::nullopt);
    ASSERT_TRUE(patched) << patched.error().message;
    const std::string listed = next.listing();
    EXPECT_NE(listed, kept.listed);
    EXPECT_EQ(listed, whole_snapshot_text(kept.folder.root()));
}

// An index damaged once the listing stood as kept, with that index unread, is read as any open reads
// it: set aside whole, and its damage named as the whole read names it.
TEST(KeptListing, AnIndexDamagedAfterTheKeptListingStoodIsSetAsideAsAnyOpenWould)
{
    KeptLibrary kept;
    ProgramRun next(kept.folder.root(), kept.cache.path());
    ASSERT_EQ(next.listing(), kept.listed);
    const fs::path index = kept.alpha / ".pellam/nightly/index.json";
    const std::string whole = read_file(index);
    const std::string cut = whole.substr(0, whole.size() / 2);
    write_file(index, cut);
    const auto whole_read = parse_index(cut);
    ASSERT_FALSE(whole_read);

    auto snapshot = next.library.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    const auto alpha = std::ranges::find(snapshot->projects, "Alpha", &ProjectSummary::name);
    ASSERT_NE(alpha, snapshot->projects.end());
    ASSERT_TRUE(snapshot->issues.contains(alpha->id));
    const std::string& issue = snapshot->issues.at(alpha->id);
    EXPECT_TRUE(issue.starts_with(
        "The project index Alpha/.pellam/nightly/index.json was damaged (" + whole_read.error().message + ")"))
        << issue;
    std::vector<std::string> set_aside;
    for (const auto& entry : fs::directory_iterator(index.parent_path())) {
        if (entry.path().filename().string().starts_with("index.damaged-"))
            set_aside.push_back(read_file(entry.path()));
    }
    EXPECT_EQ(set_aside, std::vector<std::string> { cut });
    EXPECT_NE(
        next.listing().find("The project index Alpha/.pellam/nightly/index.json was damaged ("), std::string::npos);
}

// A capture file copied into another project while the program was stopped takes no id the
// unchanged project's entries hold, though that project's listing stands as kept.
TEST(KeptListing, AProjectListedAnewTakesNoIdAnUnchangedProjectHolds)
{
    const std::string capture = "Sources/Captures/2026-01-01T00-00-00.000000000Z/Europe.json";
    LibraryFolder folder;
    testing::TempFolder cache;
    const fs::path alpha = folder.add_project("Alpha");
    write_file(alpha / capture, R"({"capturedAt":"2026-01-01T00:00:00Z"})");
    ProgramRun first(folder.root(), cache.path());
    ASSERT_NE(first.listing().find("\"disk-item-energy-capture-2026-01-01T00-00-00.000000000Z\""), std::string::npos);

    const fs::path beta = folder.add_project("Beta");
    fs::create_directories((beta / capture).parent_path());
    fs::copy_file(alpha / capture, beta / capture);
    ProgramRun next(folder.root(), cache.path());
    const std::string relisted = next.listing();
    auto root = files::Dir::root(folder.root(), files::Create::No);
    auto beta_project = Project::open(**root, "Beta");
    ASSERT_TRUE(beta_project && *beta_project);
    const auto& entries = (*beta_project)->index().entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries.begin()->first, "disk-item-energy-capture-2026-01-01T00-00-00.000000000Z");
    EXPECT_EQ(relisted, whole_snapshot_text(folder.root()));
}

}
}

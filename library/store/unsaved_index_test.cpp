// Tests of the index a listing leaves to write when idle: only what any walk finds again waits,
// the listing serves meanwhile, and the write never goes over an index written since.
#include "library/store/library.h"

#include "library/store/index.h"
#include "library/store/kept_listing.h"
#include "tests/support/library_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

// Each file replaced by a copy of its bytes: a new inode, birth and modification time, as a restore
// from backup makes it.
void restore_files(const std::vector<fs::path>& files)
{
    for (const auto& file : files) {
        const fs::path copy = file.string() + ".copy";
        fs::copy_file(file, copy);
        fs::rename(copy, file);
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
    }
}

struct Restored {
    LibraryFolder folder;
    fs::path alpha = folder.add_project("Alpha");
    fs::path index = alpha / ".pellam/nightly/index.json";
    std::vector<fs::path> files { alpha / "Sources/a.md", alpha / "Deliverables/b.md" };
    std::map<std::string, std::string> ids;

    Restored()
    {
        for (const auto& file : files)
            write_file(file, "text of " + file.filename().string());
        // Listed once, so that the index names every file with its identity.
        for (const auto& [id, path] : folder.snapshot().paths)
            ids[path] = id;
        restore_files(files);
    }
};

std::shared_ptr<const std::string> listed(Library& library)
{
    auto text = library.snapshot_text();
    if (!text)
        throw std::runtime_error(text.error().message);
    return *text;
}

TEST(UnsavedIndex, RestoredFilesAreListedAtOnceAndTheirIndexIsWrittenLater)
{
    Restored restored;
    const std::string stored = read_file(restored.index);
    testing::TempFolder cache;
    Library library(restored.folder.root());
    library.keep_listing_in(cache.path());
    auto first = listed(library);

    // The items keep their ids; the file still holds the old identities, and no listing is kept
    // that the next run would take for that file's.
    auto value = ampora::json::read(*first).value();
    for (const auto& [path, id] : restored.ids)
        EXPECT_EQ(value["paths"][id], path);
    EXPECT_EQ(read_file(restored.index), stored);
    EXPECT_TRUE(library.has_unsaved_indexes());
    library.wait_for_kept_listing();
    EXPECT_FALSE(fs::exists(cache.path() / "library-listings" / kept_listing_name(restored.folder.root())));

    ASSERT_TRUE(library.write_unsaved_indexes());
    EXPECT_FALSE(library.has_unsaved_indexes());
    const Index written = parse_index(read_file(restored.index)).value();
    const Index before = parse_index(stored).value();
    for (const auto& [path, id] : restored.ids) {
        EXPECT_EQ(written.entries.at(id).path, path);
        EXPECT_NE(written.entries.at(id).identity, before.entries.at(id).identity);
    }
    // The listing names the new file: the next one is the same text, not built again, and is kept.
    EXPECT_EQ(listed(library), first);
    library.wait_for_kept_listing();
    EXPECT_TRUE(fs::exists(cache.path() / "library-listings" / kept_listing_name(restored.folder.root())));
    // Another run finds the index as the walk does: nothing is left to write.
    Library next(restored.folder.root());
    EXPECT_EQ(*listed(next), *first);
    EXPECT_FALSE(next.has_unsaved_indexes());
}

// A change no walk finds again the same way (a new file's id, an entry of a file gone) is written
// with the listing, and so is a restored file's beside it.
TEST(UnsavedIndex, OtherChangesAreWrittenWithTheListing)
{
    struct Case {
        const char* name;
        std::function<void(Restored&)> change;
    };
    const std::vector<Case> cases {
        { "a new file", [](Restored& r) { write_file(r.alpha / "Sources/new.md", "new"); } },
        { "a file gone", [](Restored& r) { fs::remove(r.files[1]); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restored restored;
        c.change(restored);
        const std::string stored = read_file(restored.index);
        Library library(restored.folder.root());
        auto text = listed(library);
        EXPECT_FALSE(library.has_unsaved_indexes());
        EXPECT_NE(read_file(restored.index), stored);
        const Index written = parse_index(read_file(restored.index)).value();
        EXPECT_EQ(written.entries.at(restored.ids.at("Sources/a.md")).path, "Sources/a.md");
        EXPECT_EQ(*text, testing::whole_snapshot_text(restored.folder.root()));
    }
}

// An index written since the listing, by another copy of the program here, is newer than the one
// left to write, which is dropped; the next listing builds the project from the newer one.
TEST(UnsavedIndex, AnIndexWrittenSinceIsNotWrittenOver)
{
    Restored restored;
    Library library(restored.folder.root());
    listed(library);
    ASSERT_TRUE(library.has_unsaved_indexes());
    write_file(restored.alpha / "Sources/c.md", "c");
    Library other(restored.folder.root());
    listed(other);
    const std::string theirs = read_file(restored.index);

    ASSERT_TRUE(library.write_unsaved_indexes());
    EXPECT_EQ(read_file(restored.index), theirs);
    EXPECT_EQ(*listed(library), testing::whole_snapshot_text(restored.folder.root()));
}

}
}

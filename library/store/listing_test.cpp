// Tests of the listing text that is given again while the library is unchanged.
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

std::string listing_text(Library& library)
{
    auto text = library.snapshot_text();
    if (!text)
        throw std::runtime_error(text.error().message);
    return *text;
}

TEST(LibraryListing, AnUnchangedLibraryIsListedAsASnapshotWouldBe)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    write_file(alpha / "Sources/a.md", "a");
    write_file(alpha / "Deliverables/note.md", "# Note\n");
    std::string first = listing_text(folder.library());
    EXPECT_EQ(listing_text(folder.library()), first);
    EXPECT_EQ(folder.snapshot().json_text(), first);
}

TEST(LibraryListing, EveryKindOfChangeGivesTheNewListing)
{
    struct Case {
        const char* change;
        std::function<void(LibraryFolder&, const fs::path&)> make;
    };
    const Case cases[] = {
        { "a file added", [](LibraryFolder&, const fs::path& alpha) { write_file(alpha / "Sources/b.md", "b"); } },
        { "a file removed", [](LibraryFolder&, const fs::path& alpha) { fs::remove(alpha / "Sources/a.md"); } },
        { "a file rewritten",
            [](LibraryFolder&, const fs::path& alpha) { write_file(alpha / "Sources/a.md", "a, longer"); } },
        { "a file renamed",
            [](LibraryFolder&, const fs::path& alpha) { fs::rename(alpha / "Sources/a.md", alpha / "Sources/c.md"); } },
        { "a folder added",
            [](LibraryFolder&, const fs::path& alpha) { fs::create_directories(alpha / "Deliverables/reports"); } },
        { "an item's title changed",
            [](LibraryFolder& folder, const fs::path&) {
                std::string id = item_at(folder.snapshot(), "Sources/a.md");
                ASSERT_TRUE(folder.library()
                                .patch(id, ampora::json::read(R"({"title":"Renamed"})").value(), std::nullopt)
                                .has_value());
            } },
        { "a workflow edited",
            [](LibraryFolder&, const fs::path& alpha) {
                write_file(alpha / ".pellam/skills/compare/SKILL.md", "Compare the two days.");
            } },
        { "a project added", [](LibraryFolder& folder, const fs::path&) { folder.add_project("Beta"); } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        LibraryFolder folder;
        auto alpha = folder.add_project("Alpha");
        write_file(alpha / "Sources/a.md", "a");
        std::string before = listing_text(folder.library());
        test.make(folder, alpha);
        std::string after = listing_text(folder.library());
        EXPECT_NE(after, before);
        EXPECT_EQ(after, folder.snapshot().json_text());
    }
}

}
}

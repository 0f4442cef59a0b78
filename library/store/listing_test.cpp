// Tests of the listing text: given again while the library is unchanged, and spliced from the
// kept pieces of the unchanged projects and new pieces of the changed ones after a change.
#include "library/store/library.h"

#include "library/store/index.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

std::string listing_text(Library& library)
{
    auto text = library.snapshot_text();
    if (!text)
        throw std::runtime_error(text.error().message);
    return **text;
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

// The text of a whole snapshot, taken by a library that kept nothing from earlier listings.
std::string whole_snapshot_text(const fs::path& root)
{
    Library fresh(root);
    auto snapshot = fresh.snapshot();
    if (!snapshot)
        throw std::runtime_error(snapshot.error().message);
    return snapshot->json_text();
}

TEST(LibraryListing, NewFilesAmongIndexedOnesAreListedAsAWholeSnapshotIs)
{
    // Enough files that the new items' ids fall between the indexed ones', with files moved, a
    // folder taken away whose entries the index keeps, openable items, an edit and an issue.
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    for (int i = 0; i < 24; ++i) {
        write_file(alpha / ("Sources/s" + std::to_string(i) + ".md"), "source " + std::to_string(i));
        write_file(alpha / ("Deliverables/away/n" + std::to_string(i) + ".md"), "# Note\n");
    }
    write_file(alpha / "Sources/report.pdf", "%PDF-1.7");
    write_file(alpha / "Deliverables/broken.md", "\xff\xfe");
    std::string first = listing_text(folder.library());
    EXPECT_EQ(first, whole_snapshot_text(folder.root()));
    std::string edited = item_at(folder.snapshot(), "Sources/s3.md");
    ASSERT_TRUE(folder.library().patch(edited, ampora::json::read(R"({"favourite":true})").value(), std::nullopt));

    for (int i = 0; i < 24; ++i)
        write_file(alpha / ("Sources/new" + std::to_string(i) + ".md"), "new " + std::to_string(i));
    fs::create_directories(alpha / "Sources/moved");
    for (int i = 0; i < 6; ++i) {
        std::string name = "s" + std::to_string(i) + ".md";
        fs::rename(alpha / "Sources" / name, alpha / "Sources/moved" / name);
    }
    fs::rename(alpha / "Deliverables/away", folder.root().parent_path() / "away");
    std::string after = listing_text(folder.library());
    EXPECT_NE(after, first);
    EXPECT_EQ(after, whole_snapshot_text(folder.root()));
    EXPECT_EQ(after, folder.snapshot().json_text());

    // The folder comes back with the ids its entries kept.
    fs::rename(folder.root().parent_path() / "away", alpha / "Deliverables/away");
    EXPECT_EQ(listing_text(folder.library()), whole_snapshot_text(folder.root()));
}

// Three projects holding every kind of item: text and other sources, a session, deliverables in
// a subfolder, an item with an edit and one whose text cannot be read.
struct ThreeProjects {
    LibraryFolder folder;
    fs::path alpha = folder.add_project("Alpha");
    fs::path beta = folder.add_project("Beta");
    fs::path gamma = folder.add_project("Gamma");

    ThreeProjects()
    {
        for (const auto& project : { alpha, beta, gamma }) {
            write_file(project / "Sources/a.md", "a of " + project.filename().string());
            write_file(project / "Sources/table.csv", "day,value\n2025-01-01,1\n");
            write_file(project / "Sources/report.pdf", "%PDF-1.7");
            write_file(project / "Sessions/chat.json",
                R"({"provider":"codex","instructions":"Compare","template":"","attachments":[],"messages":[]})");
            write_file(project / "Deliverables/note.md", "# Note\n");
            write_file(project / "Deliverables/charts/chart.d3.js", "export default () => {};\n");
            write_file(project / "Deliverables/broken.md", "\xff\xfe");
        }
        std::string note = item_at(folder.snapshot(), "Deliverables/note.md");
        EXPECT_TRUE(folder.library().patch(note, ampora::json::read(R"({"favourite":true})").value(), std::nullopt));
    }

    std::string id_in(const fs::path& project, const std::string& path)
    {
        Snapshot snapshot = folder.snapshot();
        for (const auto& [id, item_path] : snapshot.paths) {
            auto item = std::ranges::find(snapshot.items, id, &SnapshotItem::id);
            auto summary = std::ranges::find(snapshot.projects, item->project, &ProjectSummary::id);
            if (item_path == path && summary->name == project.filename().string())
                return id;
        }
        return "";
    }
};

TEST(LibraryListing, AChangeInSomeProjectsGivesTheTextOfAWholeSnapshot)
{
    struct Case {
        const char* change;
        std::function<void(ThreeProjects&)> make;
    };
    const Case cases[] = {
        { "nothing", [](ThreeProjects&) {} },
        { "a file added", [](ThreeProjects& p) { write_file(p.beta / "Sources/b.md", "b"); } },
        { "a file removed", [](ThreeProjects& p) { fs::remove(p.beta / "Sources/a.md"); } },
        { "a text file rewritten", [](ThreeProjects& p) { write_file(p.beta / "Sources/a.md", "a, longer"); } },
        { "a file renamed",
            [](ThreeProjects& p) { fs::rename(p.beta / "Sources/a.md", p.beta / "Sources/renamed.md"); } },
        { "a file moved to another top folder",
            [](ThreeProjects& p) { fs::rename(p.beta / "Sources/a.md", p.beta / "Deliverables/a.md"); } },
        { "a folder added", [](ThreeProjects& p) { fs::create_directories(p.beta / "Deliverables/reports"); } },
        { "a folder removed", [](ThreeProjects& p) { fs::remove_all(p.beta / "Deliverables/charts"); } },
        { "an unreadable text mended", [](ThreeProjects& p) { write_file(p.beta / "Deliverables/broken.md", "ok"); } },
        { "a text made unreadable", [](ThreeProjects& p) { write_file(p.beta / "Sources/a.md", "\xff"); } },
        { "an item's title changed",
            [](ThreeProjects& p) {
                std::string id = p.id_in(p.beta, "Sources/a.md");
                ASSERT_TRUE(p.folder.library().patch(id, ampora::json::read(R"({"title":"Renamed"})").value(), {}));
            } },
        { "an item's edit changed",
            [](ThreeProjects& p) {
                std::string id = p.id_in(p.beta, "Deliverables/note.md");
                ASSERT_TRUE(p.folder.library().patch(id, ampora::json::read(R"({"favourite":false})").value(), {}));
            } },
        { "a workflow edited",
            [](ThreeProjects& p) { write_file(p.beta / ".pellam/skills/compare/SKILL.md", "Compare the two days."); } },
        { "a project added last",
            [](ThreeProjects& p) { write_file(p.folder.add_project("Delta") / "Sources/d.md", "d"); } },
        { "a project added first",
            [](ThreeProjects& p) { write_file(p.folder.add_project("Aa") / "Sources/d.md", "d"); } },
        { "a project removed", [](ThreeProjects& p) { fs::remove_all(p.beta); } },
        { "a project renamed", [](ThreeProjects& p) { fs::rename(p.beta, p.folder.root() / "Zeta"); } },
        { "files changed in two projects",
            [](ThreeProjects& p) {
                write_file(p.alpha / "Sources/b.md", "b");
                fs::remove(p.gamma / "Deliverables/note.md");
            } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        ThreeProjects projects;
        std::string before = listing_text(projects.folder.library());
        test.make(projects);
        std::string after = listing_text(projects.folder.library());
        EXPECT_EQ(after, whole_snapshot_text(projects.folder.root()));
        EXPECT_EQ(after, projects.folder.snapshot().json_text());
        // And again, now from the pieces this listing kept.
        EXPECT_EQ(listing_text(projects.folder.library()), after);
    }
}

TEST(LibraryListing, AnUnchangedLibraryGivesTheSameSharedText)
{
    ThreeProjects projects;
    auto first = projects.folder.library().snapshot_text();
    auto second = projects.folder.library().snapshot_text();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->get(), second->get());
}

TEST(LibraryListing, AChangeInOneProjectReadsNoItemOfTheOthers)
{
    ThreeProjects projects;
    std::string alpha_note = projects.id_in(projects.alpha, "Deliverables/note.md");
    std::string beta_note = projects.id_in(projects.beta, "Deliverables/note.md");
    listing_text(projects.folder.library());
    // Forgotten texts are read again only by the enumeration of their project.
    ItemTextCache& cache = projects.folder.library().text_cache();
    cache.forget(alpha_note);
    cache.forget(beta_note);
    write_file(projects.beta / "Sources/b.md", "b");
    std::string after = listing_text(projects.folder.library());
    EXPECT_FALSE(cache.contains(alpha_note));
    EXPECT_TRUE(cache.contains(beta_note));
    EXPECT_EQ(after, whole_snapshot_text(projects.folder.root()));
}

TEST(LibraryListing, AnItemOfARemovedFileLeavesTheTextCache)
{
    ThreeProjects projects;
    std::string beta_a = projects.id_in(projects.beta, "Sources/a.md");
    listing_text(projects.folder.library());
    ASSERT_TRUE(projects.folder.library().text_cache().contains(beta_a));
    fs::remove(projects.beta / "Sources/a.md");
    listing_text(projects.folder.library());
    EXPECT_FALSE(projects.folder.library().text_cache().contains(beta_a));
}

TEST(LibraryListing, TwoProjectsListingTheSameItemFailAsAWholeSnapshotDoes)
{
    ThreeProjects projects;
    listing_text(projects.folder.library());
    // A copied project whose index got an id of its own still names the same items.
    fs::copy(projects.beta, projects.folder.root() / "Beta copy", fs::copy_options::recursive);
    fs::path copied_index = projects.folder.root() / "Beta copy/.pellam/nightly/index.json";
    Index index = parse_index(read_file(copied_index)).value();
    index.id = "project-copy";
    write_file(copied_index, encode(to_json(index)));

    auto listed = projects.folder.library().snapshot_text();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "Duplicate item ID in this library");
    auto whole = Library(projects.folder.root()).snapshot();
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().message, listed.error().message);

    fs::remove_all(projects.folder.root() / "Beta copy");
    EXPECT_EQ(listing_text(projects.folder.library()), whole_snapshot_text(projects.folder.root()));
}

}
}

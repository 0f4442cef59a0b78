// Tests of the listing text: given again while the library is unchanged, and spliced from the
// kept pieces of the unchanged projects and new pieces of the changed ones after a change.
#include "library/store/library.h"

#include "library/store/index.h"
#include "tests/support/flock_elsewhere.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::whole_snapshot_text;
using testing::write_file;

// Throws when the listing fails, so that a test stops with the library's own message instead of
// reading a result that holds no text.
std::string listing_text(Library& library)
{
    auto text = library.snapshot_text();
    if (!text)
        throw std::runtime_error(text.error().message);
    // The first star opens the result and the second the shared text. The string is copied out, so
    // a test can still compare it after later listings, whatever becomes of the shared text.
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
    // The expected text comes by another way, from a snapshot of the library turned into JSON, so
    // the equality compares two writers and not one listing with itself.
    EXPECT_EQ(folder.snapshot().json_text(), first);
}

// The first listing of a run reads every capture folder anyway, so it sweeps the temporaries that
// killed day-index writes left there, but never one in a folder another copy is writing into.
TEST(LibraryListing, TheFirstListingSweepsTheCaptureFoldersItWalks)
{
    LibraryFolder folder;
    auto energy = folder.add_project("Energy");
    const fs::path captures = energy / "Sources/Captures";
    const std::string temporary = ".write-0e5b7c44-2b7e-4f3f-9d40-0c6a6f1f7b11";
    write_file(captures / "2026-03-02T06-00-00.000000000Z" / temporary, std::string(177, 'x'));
    write_file(captures / "2026-03-02T06-00-00.000000000Z/Europe.json", "{}");
    write_file(captures / "2026-03-02T07-00-00.000000000Z" / temporary, "being written");
    // Not what a day index makes: these stay.
    write_file(captures / "2026-03-02T06-00-00.000000000Z/.write-notes", "kept");
    write_file(energy / "Sources" / temporary, "kept");
    Library& library = folder.library();
    // This asks for the sweep and the next listing does it, so the request has to come before the
    // listing in the block below.
    library.sweep_captures_while_listing();
    {
        // The folder is held just while the listing in this block runs. Both folders have a
        // temporary of the same name, so the hold is what sets the one that must stay apart from
        // the one that must go.
        ampora::testing::HeldElsewhere writing(captures / "2026-03-02T07-00-00.000000000Z");
        EXPECT_EQ(listing_text(library), folder.snapshot().json_text());
    }
    // The sweep counts as done even though the held folder was passed over and its temporary is
    // still there: a folder in use does not keep the sweep pending.
    EXPECT_FALSE(library.capture_sweep_pending());
    EXPECT_FALSE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z" / temporary));
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z/Europe.json"));
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z/.write-notes"));
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T07-00-00.000000000Z" / temporary));
    EXPECT_TRUE(fs::exists(energy / "Sources" / temporary));

    // Only when asked: a later listing leaves a temporary that a write of this run may own.
    write_file(captures / "2026-03-02T06-00-00.000000000Z" / temporary, "now");
    // The text is not needed here. The listing is run again without a new request, to see that it
    // leaves the files of the capture folder alone.
    listing_text(library);
    EXPECT_TRUE(fs::exists(captures / "2026-03-02T06-00-00.000000000Z" / temporary));
}

// A project the listing cannot open or walk, or a folder that is no project, leaves the sweep to
// the one that reads every folder of the root.
TEST(LibraryListing, TheCaptureSweepStaysPendingWhereTheListingWalksNotEveryFolder)
{
    struct Case {
        const char* folder;
        std::function<void(LibraryFolder&)> make;
        // What capture_sweep_pending must say after one listing: false when the listing did the
        // whole sweep, true when something is left to a later one.
        bool pending;
    };
    // The first case is the control: with Alpha alone the sweep is finished. The other two keep
    // Alpha and add one folder each, a project whose pending.json is no JSON and a folder Notes
    // that has captures but was never made a project, so the added folder alone accounts for the
    // different answer.
    const Case cases[] = {
        { "every folder a project", [](LibraryFolder&) {}, false },
        { "a project that cannot be opened",
            [](LibraryFolder& folder) { write_file(folder.add_project("Beta") / ".pellam/nightly/pending.json", "x"); },
            true },
        { "a folder that is no project",
            [](LibraryFolder& folder) { write_file(folder.root() / "Notes/Sources/Captures/a/b.md", "b"); }, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.folder);
        LibraryFolder folder;
        folder.add_project("Alpha");
        test.make(folder);
        Library& library = folder.library();
        // The sweep is asked for after the case has made its folders, so the one listing that
        // follows meets them all.
        library.sweep_captures_while_listing();
        listing_text(library);
        EXPECT_EQ(library.capture_sweep_pending(), test.pending);
    }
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
                // Item ids are random, so the id is looked up by the file's path in a snapshot of
                // the library as it is now.
                std::string id = item_at(folder.snapshot(), "Sources/a.md");
                // A failed ASSERT inside a lambda leaves the lambda and not the test. The loop
                // then still compares the listings, and the check that the text changed is likely
                // to fail as well.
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
        // The library has to be listed before the change. Without this there would be no kept text
        // or pieces, and the second listing would be a first one that proves nothing about
        // noticing changes.
        std::string before = listing_text(folder.library());
        test.make(folder, alpha);
        std::string after = listing_text(folder.library());
        // A listing that missed the change would give the old text again. This check names that
        // failure directly, before the comparison with the snapshot shows what the text should
        // have been.
        EXPECT_NE(after, before);
        EXPECT_EQ(after, folder.snapshot().json_text());
    }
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
    // The bytes ff and fe cannot occur in UTF-8, so the file has no readable text and gives the
    // listing its issue.
    write_file(alpha / "Deliverables/broken.md", "\xff\xfe");
    std::string first = listing_text(folder.library());
    EXPECT_EQ(first, whole_snapshot_text(folder.root()));
    std::string edited = item_at(folder.snapshot(), "Sources/s3.md");
    // The edited s3.md is also one of the six files, s0.md to s5.md, that are moved below, so one
    // item has both an edit and a new path when it is listed again.
    ASSERT_TRUE(folder.library().patch(edited, ampora::json::read(R"({"favourite":true})").value(), std::nullopt));

    for (int i = 0; i < 24; ++i)
        write_file(alpha / ("Sources/new" + std::to_string(i) + ".md"), "new " + std::to_string(i));
    fs::create_directories(alpha / "Sources/moved");
    for (int i = 0; i < 6; ++i) {
        std::string name = "s" + std::to_string(i) + ".md";
        fs::rename(alpha / "Sources" / name, alpha / "Sources/moved" / name);
    }
    // The folder goes beside the library's root and not into another place within it, so its 24
    // notes leave the listing altogether and can be brought back by one rename.
    fs::rename(alpha / "Deliverables/away", folder.root().parent_path() / "away");
    std::string after = listing_text(folder.library());
    EXPECT_NE(after, first);
    EXPECT_EQ(after, whole_snapshot_text(folder.root()));
    // The text is compared both with a whole snapshot made from the root and with one from this
    // same library, whose index has lived through all the changes above.
    EXPECT_EQ(after, folder.snapshot().json_text());

    // The folder comes back with the ids its entries kept.
    fs::rename(folder.root().parent_path() / "away", alpha / "Deliverables/away");
    EXPECT_EQ(listing_text(folder.library()), whole_snapshot_text(folder.root()));
}

// Items are written straight into the listing's text from their files and entries, and a whole
// snapshot makes each as a value first: the two agree on every member an entry can set or spoil.
TEST(LibraryListing, ItemsWrittenStraightIntoTheTextAreThoseOfAWholeSnapshot)
{
    using ampora::json::Value;
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    const std::pair<const char*, const char*> files[] = {
        { "Sources/plain.md", "line\n\"quoted\"\t\\ and \xc3\xa4 \x01" },
        { "Sources/stale.pdf", "%PDF-1.7" },
        { "Sources/fresh.pdf", "%PDF-1.7 again" },
        { "Sources/Captures/2026-03-02T06-00-00.000000000Z/Europe.json", "{}" },
        { "Sessions/chat.json",
            R"({"provider":"codex","instructions":"Compare","template":"","attachments":[],"messages":[]})" },
        { "Deliverables/memo.bin", "memo" },
        { "Deliverables/plain.md", "# Plain\n" },
        { "Deliverables/odd.md", "# Odd\n" },
    };
    for (const auto& [path, text] : files)
        write_file(alpha / path, text);
    // This first snapshot gives the files their ids and revisions. The entries below are found by
    // those ids, so it must be taken before the index is edited.
    const Snapshot first = folder.snapshot();
    // The current revision of fresh.pdf. Its entry below names this token as previewRevision while
    // that of stale.pdf names a word that is no revision of the file, so one preview matches its
    // file and the other does not.
    const std::string token = first.revisions.at(item_at(first, "Sources/fresh.pdf"));
    {
        auto project = folder.library().project(first.projects.at(0).id);
        ASSERT_TRUE(project.has_value()) << project.error().message;
        // A reference into the open project's index, not a copy, so that the assignments below are
        // what persist writes.
        auto& entries = project->index().entries;
        entries[item_at(first, "Sources/plain.md")].meta
            = Value { { "title", "Plan \"B\" \xc3\xa4" }, { "status", "Ready" },
                  { "classification", { { "origin", "person" }, { "b", { { "z", 1 }, { "a", 2 } } } } } };
        entries[item_at(first, "Sources/stale.pdf")].meta = Value { { "previewRevision", "stale" },
            { "preview", "old text" }, { "extent", "12 pages" }, { "classification", { { "origin", "model" } } } };
        entries[item_at(first, "Sources/fresh.pdf")].meta
            = Value { { "previewRevision", token }, { "preview", "page \"text\"" }, { "extent", "3 pages" },
                  { "status", 7 }, { "classification", { { "origin", "model" }, { "label", nullptr } } } };
        // Members of the wrong kind on purpose: a number as title and an object as createdAt. Both
        // writers must treat them alike, and the object must come out with its keys sorted.
        entries[item_at(first, "Deliverables/memo.bin")].meta
            = Value { { "format", "Memo" }, { "createdAt", { { "z", 1 }, { "a", "x" } } }, { "title", 3 } };
        entries[item_at(first, "Deliverables/memo.bin")].edit
            = Value { { "sources", { Value { { "z", 1 }, { "a", 2 } }, "disk-item-1" } } };
        // A text stands where a list belongs. An entry spoilt like this must not make the two
        // writers differ.
        entries[item_at(first, "Deliverables/odd.md")].edit = Value { { "sources", "not a list" } };
        // Until this call the edits are in memory alone. The new Library below reads the folder
        // from disk and would otherwise list the untouched entries.
        ASSERT_TRUE(project->persist().has_value());
    }
    // A new Library has no text or pieces kept from an earlier listing, so it has to write the
    // items from their files and entries.
    Library fresh(folder.root());
    auto text = fresh.snapshot_text();
    ASSERT_TRUE(text.has_value()) << text.error().message;
    EXPECT_EQ(**text, whole_snapshot_text(folder.root()));
    // Two writers that lost the same member would still agree, so some members are looked for by
    // themselves. The object given as z 1, a 2 must be found as a 2, z 1, and the quotes in the
    // title must be escaped.
    for (const char* member : { R"("title":"Plan \"B\" )", R"("b":{"a":2,"z":1})", R"("createdAt":{"a":"x","z":1})",
             R"("sources":[{"a":2,"z":1},"disk-item-1"])", R"("sources":[])", R"("bodyOmitted":true)" })
        EXPECT_NE((*text)->find(member), std::string::npos) << member;
}

// Three projects holding every kind of item: text and other sources, a session, deliverables in
// a subfolder, an item with an edit and one whose text cannot be read.
struct ThreeProjects {
    // The folder must stay the first member. Members are initialised in the order they are
    // declared, and the three paths below are made by calling add_project on it.
    LibraryFolder folder;
    fs::path alpha = folder.add_project("Alpha");
    fs::path beta = folder.add_project("Beta");
    fs::path gamma = folder.add_project("Gamma");

    ThreeProjects()
    {
        for (const auto& project : { alpha, beta, gamma }) {
            // The text names its project, so the a.md files differ between projects and a piece
            // spliced in from the wrong project would show.
            write_file(project / "Sources/a.md", "a of " + project.filename().string());
            write_file(project / "Sources/table.csv", "day,value\n2025-01-01,1\n");
            write_file(project / "Sources/report.pdf", "%PDF-1.7");
            write_file(project / "Sessions/chat.json",
                R"({"provider":"codex","instructions":"Compare","template":"","attachments":[],"messages":[]})");
            write_file(project / "Deliverables/note.md", "# Note\n");
            write_file(project / "Deliverables/charts/chart.d3.js", "export default () => {};\n");
            write_file(project / "Deliverables/broken.md", "\xff\xfe");
        }
        // Each project has a file at this path and item_at is given no project, so this edits one
        // of the three notes without choosing which. Tests that need the item of a certain project
        // use id_in.
        std::string note = item_at(folder.snapshot(), "Deliverables/note.md");
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a void
        // value, which a constructor does not allow.
        EXPECT_TRUE(folder.library().patch(note, ampora::json::read(R"({"favourite":true})").value(), std::nullopt));
    }

    // Goes from a path to its item and from the item to its project, since the same path is in
    // several projects. The project is known by its name, which must be that of its folder. The id
    // is empty when nothing matches.
    std::string id_in(const fs::path& project, const std::string& path)
    {
        Snapshot snapshot = folder.snapshot();
        for (const auto& [id, item_path] : snapshot.paths) {
            // The result is used without a check for the end, so this relies on a snapshot whose
            // paths all belong to listed items, and on items whose project is listed too.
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
    // Most cases change Beta and leave Alpha and Gamma as they were, so new pieces must fit among
    // kept ones. By name Aa comes before Alpha, and Beta renamed to Zeta goes behind Gamma, so the
    // places of unchanged projects move too. The last case changes the outer two and keeps the
    // middle one.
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
        // Each case starts from new projects, so a failure in one says nothing about the others.
        ThreeProjects projects;
        // Listing first leaves the pieces that the listing after the change is spliced from.
        std::string before = listing_text(projects.folder.library());
        test.make(projects);
        std::string after = listing_text(projects.folder.library());
        EXPECT_EQ(after, whole_snapshot_text(projects.folder.root()));
        EXPECT_EQ(after, projects.folder.snapshot().json_text());
        // And again, now from the pieces this listing kept.
        EXPECT_EQ(listing_text(projects.folder.library()), after);
    }
}

// Six projects of a few files each (one without a text), whose random item ids fall between one another's: changes in
// some of them are spliced into the last listing's merged order of paths and revisions.
struct SixProjects {
    LibraryFolder folder;
    // In the order they were made, so 0 is Alpha, 2 is Gamma and 3 is Delta. The steps below count
    // on these places: a removed or renamed project keeps its entry here, with the path it had
    // before.
    std::vector<fs::path> projects;

    SixProjects()
    {
        for (const char* name : { "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta" }) {
            projects.push_back(folder.add_project(name));
            for (int i = 0; i < 5; ++i)
                write_file(projects.back() / ("Sources/s" + std::to_string(i) + ".md"), "s" + std::to_string(i));
            write_file(projects.back() / "Sources/report.pdf", "%PDF-1.7");
        }
    }
};

TEST(LibraryListing, ChangesOneAfterAnotherAreSplicedIntoTheLastMergedOrder)
{
    struct Step {
        const char* change;
        std::function<void(SixProjects&)> make;
    };
    // Each step changes the library the earlier ones left, so that each listing starts from an
    // order that a listing spliced in the kept order wrote.
    const Step steps[] = {
        { "a file added in one project",
            [](SixProjects& p) { write_file(p.projects[2] / "Sources/added.md", "added"); } },
        { "files added and removed in three projects at once",
            [](SixProjects& p) {
                // Three of the six projects change in one step. The last of them both loses s0.md
                // and gains a note, so its old members have to be dropped and new ones merged in
                // the same listing.
                write_file(p.projects[0] / "Sources/first.md", "first");
                fs::remove(p.projects[3] / "Sources/s1.md");
                fs::remove(p.projects[5] / "Sources/s0.md");
                write_file(p.projects[5] / "Deliverables/note.md", "# Note\n");
            } },
        { "texts rewritten in two projects",
            [](SixProjects& p) {
                write_file(p.projects[1] / "Sources/s2.md", "s2, longer");
                write_file(p.projects[4] / "Sources/s4.md", "s4, longer");
            } },
        { "a file without a text removed", [](SixProjects& p) { fs::remove(p.projects[4] / "Sources/report.pdf"); } },
        { "a project's sources folder removed", [](SixProjects& p) { fs::remove_all(p.projects[2] / "Sources"); } },
        { "a file renamed",
            [](SixProjects& p) { fs::rename(p.projects[4] / "Sources/s3.md", p.projects[4] / "Sources/t.md"); } },
        { "a project added",
            [](SixProjects& p) {
                // The new project is appended and so gets place 6, which leaves the places used by
                // later steps alone. A kept order serves just the same projects in the same
                // places, so it cannot carry over this step, and the next step starts from the
                // order written here.
                p.projects.push_back(p.folder.add_project("Beta 2"));
                write_file(p.projects.back() / "Sources/b.md", "b");
            } },
        { "a file added after the project was",
            [](SixProjects& p) { write_file(p.projects[0] / "Sources/x.md", "x"); } },
        { "a project removed", [](SixProjects& p) { fs::remove_all(p.projects[1]); } },
        { "a file removed after the project was", [](SixProjects& p) { fs::remove(p.projects[5] / "Sources/s2.md"); } },
        { "a project renamed", [](SixProjects& p) { fs::rename(p.projects[3], p.folder.root() / "Omega"); } },
        { "files changed in two projects after the rename",
            [](SixProjects& p) {
                // The entry at place 3 still holds the path from before the rename, so the file is
                // written through the root and the new name.
                write_file(p.folder.root() / "Omega/Sources/o.md", "o");
                write_file(p.projects[0] / "Sources/s0.md", "s0, longer");
            } },
    };
    // Made once, outside the loop, as the steps build on one another. A step that goes wrong can
    // therefore make the later ones fail too, and the first failure is the one to look at.
    SixProjects projects;
    std::string before = listing_text(projects.folder.library());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make(projects);
        std::string after = listing_text(projects.folder.library());
        EXPECT_NE(after, before);
        EXPECT_EQ(after, whole_snapshot_text(projects.folder.root()));
        // Listing again without a change checks that what the spliced listing left behind still
        // gives the same text.
        EXPECT_EQ(listing_text(projects.folder.library()), after);
        // Each step is compared with the one just before it, so a step that was not noticed shows
        // even when earlier ones were.
        before = after;
    }
}

TEST(LibraryListing, AnUnchangedLibraryGivesTheSameSharedText)
{
    ThreeProjects projects;
    auto first = projects.folder.library().snapshot_text();
    auto second = projects.folder.library().snapshot_text();
    ASSERT_TRUE(first && second);
    // Compares the pointers and not the characters: an equal text written a second time would fail
    // here.
    EXPECT_EQ(first->get(), second->get());
}

TEST(LibraryListing, AChangeInOneProjectReadsNoItemOfTheOthers)
{
    ThreeProjects projects;
    // Both ids are looked up before any text is forgotten, so that no snapshot taken by id_in
    // comes between the forgetting and the listing under test.
    std::string alpha_note = projects.id_in(projects.alpha, "Deliverables/note.md");
    std::string beta_note = projects.id_in(projects.beta, "Deliverables/note.md");
    listing_text(projects.folder.library());
    // Forgotten texts are read again only by the enumeration of their project.
    ItemTextCache& cache = projects.folder.library().text_cache();
    cache.forget(alpha_note);
    cache.forget(beta_note);
    write_file(projects.beta / "Sources/b.md", "b");
    std::string after = listing_text(projects.folder.library());
    // Alpha's note is in the new text, yet its own text was not read again, so it came from the
    // kept pieces. Beta's note is back in the cache although just b.md was added, because a
    // changed project is enumerated as a whole.
    EXPECT_FALSE(cache.contains(alpha_note));
    EXPECT_TRUE(cache.contains(beta_note));
    EXPECT_EQ(after, whole_snapshot_text(projects.folder.root()));
}

TEST(LibraryListing, AnItemOfARemovedFileLeavesTheTextCache)
{
    ThreeProjects projects;
    std::string beta_a = projects.id_in(projects.beta, "Sources/a.md");
    listing_text(projects.folder.library());
    // Without this the last check would also hold for an id that had never been in the cache.
    ASSERT_TRUE(projects.folder.library().text_cache().contains(beta_a));
    fs::remove(projects.beta / "Sources/a.md");
    // Removing the file does not touch the cache by itself; it is this listing, on finding the
    // file gone, that has to drop the text.
    listing_text(projects.folder.library());
    EXPECT_FALSE(projects.folder.library().text_cache().contains(beta_a));
}

// A project's index, read, changed by `change` and written back.
void rewrite_index(const fs::path& project, const std::function<void(Index&)>& change)
{
    // The index is rewritten on disk, past the Library that has already listed it, so the next
    // listing has to notice the change from the file. An index that does not parse makes value()
    // throw.
    fs::path path = project / ".pellam/nightly/index.json";
    Index index = parse_index(read_file(path)).value();
    change(index);
    write_file(path, encode(to_json(index)));
}

// The listing fails on an item id listed twice, with the sentence of a whole snapshot.
void expect_failure_of_whole_snapshot(ThreeProjects& projects)
{
    // A failed ASSERT here returns from this helper alone, and the calling test goes on with its
    // next statement.
    auto listed = projects.folder.library().snapshot_text();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "Duplicate item ID in this library");
    // A new Library on the same root has nothing kept, so its failure shows what a whole snapshot
    // says about these files.
    auto whole = Library(projects.folder.root()).snapshot();
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().message, listed.error().message);
}

TEST(LibraryListing, TwoProjectsListingTheSameItemFailAsAWholeSnapshotDoes)
{
    ThreeProjects projects;
    listing_text(projects.folder.library());
    // A copied project whose index got an id of its own still names the same items.
    fs::copy(projects.beta, projects.folder.root() / "Beta copy", fs::copy_options::recursive);
    // With an id of its own the copy is a separate project, so what the two still share is their
    // item ids, and the failure is about those.
    rewrite_index(projects.folder.root() / "Beta copy", [](Index& index) { index.id = "project-copy"; });
    expect_failure_of_whole_snapshot(projects);

    // splice_listing can let the projects' items go into the new text before it meets the shared
    // id and gives up. This checks that the listing after such a failure is whole again once the
    // copy is gone.
    fs::remove_all(projects.folder.root() / "Beta copy");
    EXPECT_EQ(listing_text(projects.folder.library()), whole_snapshot_text(projects.folder.root()));
}

TEST(LibraryListing, AChangedProjectNamingAnItemOfAnUnchangedOneFailsAsAWholeSnapshotDoes)
{
    ThreeProjects projects;
    std::string alpha_a = projects.id_in(projects.alpha, "Sources/a.md");
    std::string beta_a = projects.id_in(projects.beta, "Sources/a.md");
    listing_text(projects.folder.library());
    // Beta's index gives its own a.md the id of Alpha's; Alpha and Gamma stay as they were.
    rewrite_index(projects.beta, [&](Index& index) {
        // A key cannot be changed while it is in the map. The entry is taken out as a node, given
        // the other id and put back, which keeps its contents and leaves none under the old id.
        auto entry = index.entries.extract(beta_a);
        // An empty node has no key to assign to, so the lambda must stop here when Beta has no
        // such entry.
        ASSERT_FALSE(entry.empty());
        entry.key() = alpha_a;
        index.entries.insert(std::move(entry));
    });
    // One of the two equal ids is in Beta's new pieces and the other in what was kept of Alpha, so
    // the clash must be found although Alpha is not read again.
    expect_failure_of_whole_snapshot(projects);
}

}
}

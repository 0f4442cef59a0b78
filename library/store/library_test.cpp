// Tests of the library root, its projects and the snapshot as a whole.
#include "library/store/library.h"

#include "library/files/io_seam.h"

#include "tests/support/library_folder.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::OpenedNames;
using testing::write_file;

// A read through `owning` takes the folder from the index cache and opens that one alone. Had it
// fallen back to `projects()`, all three folders would be opened and the zero counts below would
// fail.
TEST(LibraryRead, ReadingOneItemOpensItsOwnProjectAlone)
{
    LibraryFolder folder;
    for (const char* name : { "Alpha", "Beta", "Gamma" }) {
        folder.add_project(name);
        write_file(folder.root() / name / "Sources/table.csv", std::string("day,") + name);
    }
    auto snapshot = folder.snapshot();
    // All three projects hold this relative path, so the path does not tell whose item the id is;
    // the owner is looked up from the snapshot instead.
    std::string id = item_at(snapshot, "Sources/table.csv");
    std::string owner;
    auto owner_item = std::ranges::find(snapshot.items, id, &SnapshotItem::id);
    ASSERT_NE(owner_item, snapshot.items.end());
    for (const auto& project : snapshot.projects) {
        if (project.id == owner_item->project)
            owner = project.name;
    }

    // Read twice: the first read may still find the indexes as the snapshot left them.
    for (int round = 0; round < 2; ++round) {
        // Created inside the loop, just before the read, so that a round counts its own opens and
        // not those of the snapshot or the round before.
        OpenedNames opened;
        auto original = folder.library().original(id);
        ASSERT_TRUE(original) << original.error().message;
        // The text carries the project's name: with Beta as owner it is "day,Beta", so the same
        // path read from another project would not pass.
        EXPECT_EQ(original->bytes, "day," + owner);
        EXPECT_EQ(opened.count("index.json"), 1u) << round;
        for (const auto& project : snapshot.projects)
            EXPECT_EQ(opened.count(project.name), project.name == owner ? 1u : 0u) << project.name;
    }
    // A changed index is read again and must still hold the id.
    write_file(folder.root() / owner / "Sources/other.csv", "x");
    // Called for its effect: the new file gets an entry, which changes the owner's index, so the
    // cached copy no longer matches the one on disk.
    folder.snapshot();
    EXPECT_TRUE(folder.library().original(id));
}

// An absent root is an empty library, not an error: `projects()` returns an empty list when the
// root cannot be found. Comparing the whole text also fixes which empty values are lists and which
// are maps.
TEST(LibrarySnapshot, AnEmptyOrMissingRootHasNineEmptyValues)
{
    LibraryFolder folder;
    // Begins with the comma after the root's value, because the root's path differs from run to
    // run and is put in front below.
    const std::string empty = R"(,"projects":[],"items":[],"edits":{},"paths":{},"openable":[],"directories":{},)"
                              R"("issues":{},"workflows":{},"revisions":{}})";
    EXPECT_EQ(ampora::json::write(folder.snapshot().to_json()), "{\"root\":\"" + folder.root().string() + "\"" + empty);
    // `fs::remove` refuses a folder that is not empty, so this also shows that the snapshot wrote
    // nothing into the root.
    fs::remove(folder.root());
    EXPECT_EQ(ampora::json::write(folder.snapshot().to_json()), "{\"root\":\"" + folder.root().string() + "\"" + empty);
}

// Beta is added before Alpha and z.md before a.md, so the order of creation cannot pass for sorted
// order.
TEST(LibrarySnapshot, KeysComeInTheirFixedOrderAndMapsSorted)
{
    LibraryFolder folder;
    folder.add_project("Beta");
    folder.add_project("Alpha");
    write_file(folder.root() / "Alpha/Sources/z.md", "z");
    write_file(folder.root() / "Alpha/Sources/a.md", "a");
    fs::create_directories(folder.root() / "Alpha/Deliverables/reports/2024");
    auto json = folder.snapshot().to_json();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // The order is not alphabetical, so the JSON value has to keep its keys as inserted; sorted
    // keys would put "directories" first.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "root", "projects", "items", "edits", "paths", "openable", "directories", "issues",
            "workflows", "revisions" }));
    ASSERT_EQ(json["projects"].size(), 2u);
    EXPECT_EQ(json["projects"][0]["name"], "Alpha");
    EXPECT_EQ(json["items"][0]["title"], "a.md");
    std::string alpha = json["projects"][0]["id"];
    // Nested folders are listed one by one, relative to the project, and the top folders Sources
    // and Deliverables are not among them.
    EXPECT_EQ(json["directories"][alpha], ampora::json::Value({ "Deliverables/reports", "Deliverables/reports/2024" }));
    std::vector<std::string> workflow_names;
    for (auto it = json["workflows"][alpha].begin(); it != json["workflows"][alpha].end(); ++it)
        workflow_names.push_back(it.key());
    EXPECT_EQ(workflow_names, (std::vector<std::string> { "compare", "deliverable", "infrastructure" }));
    // The empty string sorts before any path, so the first comparison holds; the strict order
    // afterwards rules out repeated keys too.
    std::string previous;
    for (auto it = json["paths"].begin(); it != json["paths"].end(); ++it) {
        EXPECT_LT(previous, it.key());
        previous = it.key();
    }
}

TEST(LibraryProjects, ListingLeavesOutHiddenFoldersFilesAndLinks)
{
    LibraryFolder folder;
    folder.add_project("Alpha");
    // Has the prefix under which `create` builds a project, so a folder left by a broken-off
    // create must stay out of the listing.
    folder.add_project(".new-project-leftover");
    write_file(folder.root() / "notes.txt", "");
    // The link's name is visible and it leads to a real project; following it would list Alpha's
    // project twice.
    fs::create_directory_symlink(folder.root() / "Alpha", folder.root() / "Linked");
    auto projects = folder.library().projects();
    ASSERT_TRUE(projects.has_value());
    ASSERT_EQ(projects->size(), 1u);
    EXPECT_EQ((*projects)[0].name(), "Alpha");
}

TEST(LibraryProjects, AProjectThatCannotBeOpenedIsLeftOutAlone)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    folder.add_project("Beta");
    // An `n` can only begin `null`, so parsing stops at the `o`, which is the column 2 named in
    // the sentence below.
    write_file(alpha / ".pellam/nightly/pending.json", "not json");
    auto projects = folder.library().projects();
    ASSERT_TRUE(projects.has_value()) << projects.error().message;
    ASSERT_EQ(projects->size(), 1u);
    EXPECT_EQ((*projects)[0].name(), "Beta");
    auto snapshot = folder.snapshot();
    // The key is made from the folder name, not the project id, because the id of a project that
    // does not open may be unreadable.
    EXPECT_EQ(snapshot.issues.at(unavailable_key("Alpha")),
        "The project's write journal Alpha/.pellam/nightly/pending.json is damaged (invalid literal at line 1 column "
        "2). The project Alpha is unavailable until the journal is moved out of that folder; the project then opens as "
        "it stood before the change the journal recorded.");
}

TEST(LibraryProjects, AStoredFileWithANulAndMoreAfterItsTextIsSetAside)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    folder.snapshot();
    auto index = alpha / ".pellam/nightly/index.json";
    // The length 5 is needed: without it the string would end at the leading NUL, nothing would be
    // appended and the index would stay valid.
    write_file(index, testing::read_file(index) + std::string("\0junk", 5));
    auto snapshot = folder.library().snapshot();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error().message;
    ASSERT_EQ(snapshot->issues.size(), 1u);
    // The searched text stops before the position, which depends on the length of the index.
    EXPECT_NE(snapshot->issues.begin()->second.find("(unexpected character U+0000 (NUL); expected end of input at "),
        std::string::npos)
        << snapshot->issues.begin()->second;
}

// Unlike a project that cannot be opened, which is left out alone, a shared id fails the whole
// snapshot, since ids key its maps.
TEST(LibraryProjects, DuplicateProjectIdsFailTheSnapshot)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    folder.snapshot();
    // Added after the snapshot, so that the snapshot writes no index into it; by default
    // `fs::copy` fails on a file that already exists.
    auto copy = folder.add_project("Copy");
    fs::copy(alpha / ".pellam/nightly", copy / ".pellam/nightly");
    EXPECT_EQ(folder.library().snapshot().error().message, "Duplicate project ID in this library");
}

TEST(LibraryProjects, CreateRefusesBadNamesAndColours)
{
    LibraryFolder folder;
    struct Case {
        std::string name;
        std::string color;
        std::string error;
    };
    // ".x" passes the general name check and is refused by the one for a leading dot; "Blue" shows
    // that colours are compared with case.
    const Case cases[] = {
        { "a/b", "blue", "Invalid file or folder name" },
        { "", "blue", "Invalid file or folder name" },
        { ".x", "blue", "A visible file or folder name is required" },
        { "Gas", "Blue", "Unsupported project color" },
        { "Gas", "purple", "Unsupported project color" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder.library().create(c.name, c.color).error().message, c.error) << c.name << c.color;
    // The name and colour are checked before the root is opened, so a refused call has made no
    // hidden folder.
    EXPECT_TRUE(fs::is_empty(folder.root()));
}

TEST(LibraryProjects, CreatePublishesACompleteProject)
{
    LibraryFolder folder;
    // With the root gone, `create` must make it, so the permissions checked below are those it
    // gives and not the fixture's.
    fs::remove(folder.root());
    auto snapshot = folder.library().create("Gas storage", "violet");
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error().message;
    ASSERT_EQ(snapshot->projects.size(), 1u);
    EXPECT_EQ(snapshot->projects[0].name, "Gas storage");
    EXPECT_EQ(snapshot->projects[0].color, "violet");
    auto project = folder.root() / "Gas storage";
    for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam/nightly/index.json" })
        EXPECT_TRUE(fs::exists(project / sub)) << sub;
    EXPECT_EQ(fs::status(folder.root()).permissions(), fs::perms(0700));
    auto index = parse_index(testing::read_file(project / ".pellam/nightly/index.json"));
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->color, "violet");
    EXPECT_EQ(index->id, snapshot->projects[0].id);
    EXPECT_TRUE(index->entries.empty());
    // Nothing but the project is left in the root.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.root()), fs::directory_iterator()), 1);

    EXPECT_EQ(
        folder.library().create("Gas storage", "blue").error().message, "A project with that name already exists");
    EXPECT_EQ(folder.library().project_path(index->id).value(), project);
    // No project is unavailable here, so `not_found` adds nothing to its sentence.
    EXPECT_EQ(folder.library().project("disk-project-none").error().message, "Unknown project");
}

// `create` makes the root folder itself but not the folders above it: "missing" does not exist, so
// neither can "Library".
TEST(LibraryProjects, CreateNeedsTheRootsParent)
{
    testing::TempFolder temp;
    Library library(temp.path() / "missing" / "Library");
    EXPECT_EQ(library.create("Gas", "blue").error().message, "Library folder does not exist");
}

TEST(LibraryProjects, OwningFindsNewFilesAfterRefreshingTheIndexes)
{
    LibraryFolder folder;
    folder.add_project("Alpha");
    folder.add_project("Beta");
    auto first = folder.snapshot();
    write_file(folder.root() / "Beta/Sources/new.csv", "a,b");
    auto second = folder.snapshot();
    std::string id = item_at(second, "Sources/new.csv");
    auto owner = folder.library().owning(id);
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->name(), "Beta");
    // An unknown id takes the long way: no cached holder, a search, a snapshot, a second search.
    // The short sentence comes back because no project is unavailable.
    EXPECT_EQ(folder.library().owning("disk-item-unknown").error().message, "File no longer belongs to this library");
}

TEST(LibrarySessions, SessionReadsWithTheItemId)
{
    LibraryFolder folder;
    auto alpha = folder.add_project("Alpha");
    // The stored id differs from the item id, so the check below shows that the item id replaces
    // it.
    write_file(alpha / "Sessions/chat.json",
        R"({"id":"other","provider":"claude","instructions":"","template":"","attachments":[],"messages":[{"role":"user","text":"hi"}]})");
    write_file(alpha / "Sessions/bad.json", R"({"provider":"someone"})");
    write_file(alpha / "Sources/notes.md", "notes");
    auto snapshot = folder.snapshot();
    std::string chat = item_at(snapshot, "Sessions/chat.json");
    auto session = folder.library().session(chat);
    ASSERT_TRUE(session.has_value()) << session.error().message;
    EXPECT_EQ((*session)["id"], chat);
    EXPECT_EQ((*session)["messages"][0]["text"], "hi");
    // The file is not JSON either, so this message shows that the item's kind is checked before
    // its text is parsed.
    EXPECT_EQ(folder.library().session(item_at(snapshot, "Sources/notes.md")).error().message, "Expected a session");
    EXPECT_EQ(
        folder.library().session(item_at(snapshot, "Sessions/bad.json")).error().message, "Unsupported session JSON");
}

TEST(LibraryCreate, AFailedCreateLeavesNothingBehind)
{
    // Each step of the write of the new index fails in turn, as on a full disk.
    for (auto step : { files::IoStep::Write, files::IoStep::Fsync, files::IoStep::Rename }) {
        // A new root for each step, so that what one round creates cannot affect the next.
        LibraryFolder folder;
        {
            // The inner block ends the faults before the folder is listed and the second create
            // runs.
            files::ScopedIoFaults faults(files::ScopedIoFaults::failing(step, ENOSPC));
            auto created = folder.library().create("Alpha", "green");
            ASSERT_FALSE(created);
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder.root()))
            left.push_back(entry.path().filename().string());
        // The message is evaluated only when the check fails, so `front()` is not called on an
        // empty list.
        EXPECT_TRUE(left.empty()) << left.front();
        // The same name works again on the same library, as the failed attempt left no folder
        // holding it.
        ASSERT_TRUE(folder.library().create("Alpha", "green"));
    }
}
}
}

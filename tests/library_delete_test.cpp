// End to end: deleting deliverables through the real program over its loopback transport, and
// an unfinished deletion completed by the next library operation.
#include "support/running_program.h"

#include "library/store/index.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using quillon_lib::library::testing::item_at;
using quillon_lib::library::testing::read_file;
using quillon_lib::library::testing::write_file;
namespace store = quillon_lib::library::store;

// Deletes deliverables through the real program and checks the reply, the files and the project
// index together. The constructor lets the program make its library, then adds a project folder
// named Alpha with three deliverables directly on disk. A test takes a snapshot with info(), picks
// items from it by path, and remove() sends their ids with the revisions of that same snapshot, so
// an old snapshot makes a stale request. The last test writes the state of a half-done deletion by
// hand and lets the next info() finish it.
class LibraryDelete : public ::testing::Test {
protected:
    LibraryDelete()
    {
        // The first library operation makes the library folder.
        m_program.invoke("library_info");
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            fs::create_directories(alpha() / sub);
        write_file(alpha() / "Deliverables/report.md", "# report");
        write_file(alpha() / "Deliverables/model.univer.json", "{}");
        write_file(alpha() / "Deliverables/summary.txt", "summary");
    }

    // Resolving the path needs the folder to exist, and throws otherwise, so this can be called
    // only once the program has made its data folder.
    fs::path root() const { return fs::canonical(m_program.app_data()) / "Library"; }
    fs::path alpha() const { return root() / "Alpha"; }

    Value info()
    {
        auto reply = m_program.invoke("library_info");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.json();
    }

    // The root is a parameter of its own, so a test can send a wrong one beside correct revisions.
    ampora::testing::HttpReply remove(const Value& snapshot, const std::vector<std::string>& paths, const Value& root)
    {
        Value revisions = Value::object();
        for (const auto& path : paths) {
            // The path has to be in the snapshot, because the id found here is the key to its
            // revision.
            std::string id = item_at(snapshot, path);
            revisions[id] = snapshot["revisions"][id];
        }
        return m_program.invoke("library_delete_deliverables",
            { { "project", snapshot["projects"][0]["id"] }, { "revisions", revisions }, { "expectedRoot", root } });
    }

    RunningProgram m_program;
};

TEST_F(LibraryDelete, DeletesDeliverablesAndRefusesAStaleSelection)
{
    Value listed = info();
    auto deleted = remove(listed, { "Deliverables/report.md", "Deliverables/model.univer.json" }, listed["root"]);
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    // The reply is itself a new snapshot, so the checks and the stale request below work from it
    // without another listing.
    Value after = deleted.json();
    EXPECT_TRUE(item_at(after, "Deliverables/report.md").empty());
    EXPECT_FALSE(item_at(after, "Deliverables/summary.txt").empty());
    EXPECT_FALSE(fs::exists(alpha() / "Deliverables/report.md"));
    EXPECT_FALSE(fs::exists(alpha() / "Deliverables/model.univer.json"));

    // Deleting the same selection again: those items are gone.
    auto again = remove(listed, { "Deliverables/report.md" }, listed["root"]);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body, "Select deliverables from this project.");

    // Changed on disk between listing and deleting: refused, and nothing on disk changes.
    write_file(alpha() / "Deliverables/summary.txt", "summary, revised");
    // Read after the file was changed, so the comparison below shows that the refused request did
    // not bring the index up to date either.
    std::string index_before = read_file(alpha() / ".pellam/nightly/index.json");
    // The snapshot holds the revision of "summary", while the disk now has "summary, revised".
    auto stale = remove(after, { "Deliverables/summary.txt" }, after["root"]);
    EXPECT_EQ(stale.status, 400);
    EXPECT_EQ(stale.body, "A selected deliverable changed. Refresh the list and try again.");
    EXPECT_EQ(read_file(alpha() / "Deliverables/summary.txt"), "summary, revised");
    EXPECT_EQ(read_file(alpha() / ".pellam/nightly/index.json"), index_before);

    // A fresh snapshot carries the right revision, which leaves the root as the one thing wrong
    // with this request.
    auto moved = remove(info(), { "Deliverables/summary.txt" }, "/elsewhere");
    EXPECT_EQ(moved.body, "Library root changed");
    EXPECT_TRUE(fs::exists(alpha() / "Deliverables/summary.txt"));

    auto nothing = m_program.invoke("library_delete_deliverables",
        { { "project", after["projects"][0]["id"] }, { "revisions", Value::object() },
            { "expectedRoot", after["root"] } });
    EXPECT_EQ(nothing.body, "Select a deliverable to delete.");
    // A list of two numbers becomes a JSON array where an object is expected. The project is made
    // up and the root is left out, but the wrong type is what gets reported.
    auto mistyped = m_program.invoke("library_delete_deliverables", { { "project", "p" }, { "revisions", { 1, 2 } } });
    EXPECT_EQ(mistyped.status, 400);
    EXPECT_TRUE(mistyped.body.starts_with("invalid args `revisions` for command `library_delete_deliverables`"))
        << mistyped.body;
}

// A deletion stopped after its record was written and its file staged: the next library
// operation deletes the staged file if it is unchanged, and gives back a changed one.
TEST_F(LibraryDelete, AnUnfinishedDeletionCompletesOnTheNextOperation)
{
    // This listing has to come first: it gives the revisions used below and leaves an index on
    // disk to be parsed.
    Value listed = info();
    fs::path nightly = alpha() / ".pellam/nightly";
    auto index = *store::parse_index(read_file(nightly / "index.json"));
    // Does to one deliverable what an interrupted deletion leaves: its entry is gone, a removal is
    // recorded and the file has its staged name. The index changes in memory only, until it is
    // written below.
    auto stage_of = [&](const std::string& path) {
        std::string id = item_at(listed, path);
        ampora::Uuid stage = ampora::Uuid::v4();
        index.entries.erase(id);
        // The path tells where a file is to be given back, the revision whether it was changed
        // while staged, and the stage id which file it is.
        index.deliverable_removals.push_back({ path, listed["revisions"][id], stage });
        fs::rename(root() / "Alpha" / path, alpha() / "Deliverables" / (".delete-" + stage.to_string()));
        return stage;
    };
    stage_of("Deliverables/report.md");
    ampora::Uuid changed = stage_of("Deliverables/summary.txt");
    // The new text no longer matches the recorded revision, so this file must be restored and not
    // deleted.
    write_file(alpha() / "Deliverables" / (".delete-" + changed.to_string()), "edited while staged");
    // Written once both files are staged and before any command is sent, so the program never
    // meets a half-prepared state.
    write_file(nightly / "index.json", store::encode(store::to_json(index)));

    Value after = info();
    EXPECT_TRUE(item_at(after, "Deliverables/report.md").empty());
    std::vector<std::string> left;
    for (auto& entry : fs::directory_iterator(alpha() / "Deliverables"))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "model.univer.json", "summary.txt" }));
    EXPECT_EQ(read_file(alpha() / "Deliverables/summary.txt"), "edited while staged");
    // Settled removals must leave the index, or a later operation would take them up again.
    EXPECT_TRUE(store::parse_index(read_file(nightly / "index.json"))->deliverable_removals.empty());
    // The restored file comes back as an item.
    EXPECT_FALSE(item_at(after, "Deliverables/summary.txt").empty());
}

}

// The project of an item read from the indexes: the one a walk gives it, also once a byte copy has
// given every file a new identity, and none wherever only a walk can tell.
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::copy_folder_in_place;
using testing::LibraryFolder;
using testing::write_file;

// Two projects of the same files, listed once, and the ids of two of Alpha's items.
struct TwoProjects {
    TwoProjects()
    {
        for (const char* name : { "Alpha", "Beta" }) {
            fs::path project = folder.add_project(name);
            write_file(project / "Sources/a.csv", std::string("a of ") + name);
            write_file(project / "Sources/b.csv", std::string("b of ") + name);
            write_file(project / "Sources/deep/x.json", "{}");
        }
        Snapshot whole = folder.snapshot();
        alpha_id = std::ranges::find(whole.projects, "Alpha", &ProjectSummary::name)->id;
        for (const auto& item : whole.items) {
            if (item.project != alpha_id)
                continue;
            const std::string& path = whole.paths.at(item.id);
            if (path == "Sources/a.csv")
                a = item.id;
            if (path == "Sources/deep/x.json")
                x = item.id;
        }
    }

    std::optional<std::string> project_of(const std::string& id)
    {
        auto found = folder.library().indexed_project_of(id);
        if (!found)
            throw std::runtime_error(found.error().message);
        return *found;
    }

    // The project a walk lists the item in; none when it lists no such item or fails.
    std::optional<std::string> walked_project_of(const std::string& id)
    {
        auto whole = folder.library().snapshot();
        if (!whole)
            return std::nullopt;
        auto item = std::ranges::find(whole->items, id, &SnapshotItem::id);
        return item == whole->items.end() ? std::nullopt : std::optional(item->project);
    }

    fs::path alpha() const { return folder.root() / "Alpha"; }

    LibraryFolder folder;
    std::string alpha_id;
    std::string a;
    std::string x;
};

struct Change {
    const char* name;
    std::function<void(TwoProjects&)> make;
};

TEST(IndexedProject, GivesTheProjectAWalkGivesAlsoWhenEveryIdentityIsNew)
{
    const Change changes[] = {
        { "as indexed", [](TwoProjects&) {} },
        { "every file copied in place", [](TwoProjects& p) { copy_folder_in_place(p.folder.root()); } },
        { "copied, then another item's file put at its path",
            [](TwoProjects& p) {
                copy_folder_in_place(p.folder.root());
                fs::rename(p.alpha() / "Sources/b.csv", p.alpha() / "Sources/a.csv");
            } },
        { "copied, then moved deeper while a copy took its place",
            [](TwoProjects& p) {
                copy_folder_in_place(p.folder.root());
                fs::rename(p.alpha() / "Sources/a.csv", p.alpha() / "Sources/deep/a.csv");
                write_file(p.alpha() / "Sources/a.csv", "a of Alpha");
            } },
    };
    for (const auto& change : changes) {
        TwoProjects library;
        ASSERT_FALSE(library.a.empty());
        change.make(library);
        EXPECT_EQ(library.project_of(library.a), library.alpha_id) << change.name;
        EXPECT_EQ(library.walked_project_of(library.a), library.alpha_id) << change.name;
    }
}

TEST(IndexedProject, NoneWhereOnlyAWalkCanTell)
{
    const Change changes[] = {
        // The walk gives the file at the path the moved file's id.
        { "another item's file moved to its path",
            [](TwoProjects& p) { fs::rename(p.alpha() / "Sources/b.csv", p.alpha() / "Sources/a.csv"); } },
        { "its file gone", [](TwoProjects& p) { fs::remove(p.alpha() / "Sources/a.csv"); } },
        { "its folder away, then a file of other bytes at its path",
            [](TwoProjects& p) {
                fs::remove_all(p.alpha() / "Sources/deep");
                p.folder.snapshot();
                write_file(p.alpha() / "Sources/deep/x.json", "{\"other\":true}");
                p.a = p.x;
            } },
        // Two folders of one project id: the walk fails on them.
        { "copied, then its project's folder replaced by a copy of another's",
            [](TwoProjects& p) {
                copy_folder_in_place(p.folder.root());
                fs::remove_all(p.alpha());
                fs::copy(p.folder.root() / "Beta", p.alpha(), fs::copy_options::recursive);
            } },
        { "copied, then its project's folder replaced by a new project of the same files",
            [](TwoProjects& p) {
                copy_folder_in_place(p.folder.root());
                fs::remove_all(p.alpha());
                p.folder.add_project("Alpha");
                write_file(p.alpha() / "Sources/a.csv", "a of Alpha");
                write_file(p.alpha() / "Sources/b.csv", "b of Alpha");
            } },
    };
    for (const auto& change : changes) {
        TwoProjects library;
        change.make(library);
        EXPECT_EQ(library.project_of(library.a), std::nullopt) << change.name;
        EXPECT_EQ(library.walked_project_of(library.a), std::nullopt) << change.name;
    }
}

}
}

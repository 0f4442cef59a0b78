// Picked items read from the indexes against the same items of a whole snapshot.
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using testing::item_at;
using testing::LibraryFolder;
using testing::write_file;

// Two projects with items at several depths, and a folder of many names, whose listing order is
// the file system's own.
class IndexedSnapshot : public ::testing::Test {
protected:
    IndexedSnapshot()
    {
        for (const char* name : { "Alpha", "Beta" }) {
            fs::path project = m_folder.add_project(name);
            write_file(project / "Sources/b.csv", "b");
            write_file(project / "Sources/deep/inner/x.json", "{}");
            for (int i = 0; i < 24; ++i)
                write_file(project / "Sources/many" / ("f" + std::to_string(i) + ".txt"), "t");
            write_file(project / "Sessions/chat.json", R"({"provider":"codex","messages":[]})");
            write_file(project / "Deliverables/note.md", "# Note");
        }
        m_whole = m_folder.snapshot();
    }

    std::optional<Snapshot> indexed()
    {
        auto picked
            = m_folder.library().indexed_snapshot({ "" }, [&](std::string_view id) { return id != m_left_out; });
        if (!picked)
            throw std::runtime_error(picked.error().message);
        return std::move(*picked);
    }

    LibraryFolder m_folder;
    Snapshot m_whole;
    std::string m_left_out;
};

TEST_F(IndexedSnapshot, PicksItemsAsTheWalkListsThem)
{
    m_left_out = item_at(m_whole, "Sources/many/f3.txt");
    auto picked = indexed();
    ASSERT_TRUE(picked);
    std::vector<std::tuple<std::string, std::string_view, std::string>> expected;
    for (const auto& item : m_whole.items) {
        if (item.id != m_left_out)
            expected.emplace_back(item.id, item.kind, item.project);
    }
    std::vector<std::tuple<std::string, std::string_view, std::string>> got;
    for (const auto& item : picked->items) {
        got.emplace_back(item.id, item.kind, item.project);
        EXPECT_EQ(picked->paths.at(item.id), m_whole.paths.at(item.id));
        EXPECT_EQ(picked->revisions.at(item.id), m_whole.revisions.at(item.id));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(picked->paths.size(), expected.size());
    ASSERT_EQ(picked->projects.size(), m_whole.projects.size());
    for (size_t i = 0; i < picked->projects.size(); ++i)
        EXPECT_EQ(picked->projects[i].id, m_whole.projects[i].id);
    EXPECT_EQ(picked->root, m_whole.root);
}

TEST_F(IndexedSnapshot, NoneOnceAPickedFileIsNoLongerWhereItsEntrySaysItIs)
{
    fs::path alpha = m_folder.root() / "Alpha";
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "removed", [&] { fs::remove(alpha / "Sources/b.csv"); } },
        { "replaced",
            [&] {
                write_file(alpha / "Deliverables/note.md.new", "# Note");
                fs::rename(alpha / "Deliverables/note.md.new", alpha / "Deliverables/note.md");
            } },
        { "moved", [&] { fs::rename(alpha / "Sources/deep/inner/x.json", alpha / "Sources/x.json"); } },
    };
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_FALSE(indexed()) << name;
        // A whole snapshot brings the index up to date again.
        m_folder.snapshot();
        EXPECT_TRUE(indexed()) << name;
    }
    // A change to a file nobody picked needs no walk.
    write_file(alpha / "Sources/alpha only.csv", "a");
    m_left_out = item_at(m_folder.snapshot(), "Sources/alpha only.csv");
    fs::remove(alpha / "Sources/alpha only.csv");
    EXPECT_TRUE(indexed());
}

TEST_F(IndexedSnapshot, NoneWhileTwoEntriesShareAPickedFilesIdentity)
{
    EXPECT_TRUE(indexed());
    fs::path index_file = m_folder.root() / "Alpha/.pellam/nightly/index.json";
    Index index = *parse_index(testing::read_file(index_file));
    auto entry_at = [&](const std::string& path) {
        return std::ranges::find(index.entries, path, [](const auto& entry) { return entry.second.path; });
    };
    auto note = entry_at("Deliverables/note.md");
    auto chat = entry_at("Sessions/chat.json");
    ASSERT_TRUE(note != index.entries.end() && chat != index.entries.end());
    chat->second.identity = note->second.identity;
    write_file(index_file, encode(to_json(index)));
    EXPECT_FALSE(indexed());
}

}
}

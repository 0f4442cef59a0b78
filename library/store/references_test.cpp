// Tests of the link search over source links, sessions and editable deliverables.
#include "library/store/references.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store::capture_deletion {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::LibraryFolder;
using testing::write_file;

const std::string key = "2026-03-01T06-30-00.120000000Z";

std::vector<CaptureFile> capture_files()
{
    return {
        { "Europe.json", "Sources/Captures/" + key + "/Europe.json", "disk-item-energy-capture-" + key, key },
        { "DE.json", "Sources/Captures/" + key + "/DE.json", "disk-item-energy-country-" + key + "-DE", key },
        { "FR.json", "Sources/Captures/" + key + "/FR.json", "disk-item-energy-country-" + key + "-FR", key },
    };
}

class References : public ::testing::Test {
protected:
    References()
    {
        m_folder.add_project("Alpha");
        m_folder.add_project("Beta");
    }

    std::vector<Project> projects()
    {
        auto projects = m_folder.library().projects();
        EXPECT_TRUE(projects.has_value());
        return std::move(*projects);
    }

    static void add(Project& project, const std::string& id, const std::string& path, Value edit = nullptr)
    {
        project.index().entries[id] = Entry { path, "0:0:0", nullptr, std::move(edit) };
    }

    LibraryFolder m_folder;
};

TEST_F(References, FindsIdsAndPathsInLinksSessionsAndEditableDeliverables)
{
    struct Case {
        const char* what;
        std::string path;
        std::string content;
        Value edit;
        std::set<size_t> cited;
    };
    const Case cases[] = {
        { "an id inside a longer word in a session", "Sessions/talk.json",
            "{\"note\":\"xdisk-item-energy-country-" + key + "-DEy\"}", nullptr, { 1 } },
        { "a path without Sources/ in a note", "Deliverables/notes/brief.md", "see Captures/" + key + "/Europe.json",
            nullptr, { 0 } },
        { "the full path still holds the short one", "Deliverables/brief.txt", "Sources/Captures/" + key + "/FR.json",
            nullptr, { 2 } },
        { "a deliverable that is no editable document", "Deliverables/table.csv", "disk-item-energy-capture-" + key,
            nullptr, {} },
        { "a source's links, skipping what is no text", "Sources/summary.md", "",
            Value { { "sources", { 7, Value::object(), "disk-item-energy-country-" + key + "-FR" } } }, { 2 } },
        { "links that are no list", "Sources/summary.md", "", Value { { "sources", "Captures/" + key + "/DE.json" } },
            {} },
        { "a source's text is not searched", "Sources/summary.md", "disk-item-energy-capture-" + key, nullptr, {} },
        { "another case does not match", "Sessions/talk.json", "captures/" + key + "/europe.json", nullptr, {} },
    };
    for (const auto& c : cases) {
        auto all = projects();
        write_file(m_folder.root() / all[1].name() / c.path, c.content);
        add(all[1], "disk-item-x", c.path, c.edit);
        auto cited = references(all, capture_files());
        ASSERT_TRUE(cited.has_value()) << c.what << ": " << cited.error().message;
        EXPECT_EQ(*cited, c.cited) << c.what;
        fs::remove(m_folder.root() / all[1].name() / c.path);
    }
}

TEST_F(References, LargeSessionsAreSearchedAcrossReadPieces)
{
    auto all = projects();
    std::string content(200'000, 'x');
    std::string id = "disk-item-energy-country-" + key + "-DE";
    // Straddles the boundary of the first 64 KiB piece.
    content.replace(65'536 - 10, id.size(), id);
    content += "Captures/" + key + "/Europe.json";
    write_file(m_folder.root() / "Alpha/Sessions/long.json", content);
    add(all[0], "disk-item-long", "Sessions/long.json");
    auto cited = references(all, capture_files());
    ASSERT_TRUE(cited.has_value());
    EXPECT_EQ(*cited, (std::set<size_t> { 0, 1 }));
}

TEST_F(References, AFileThatCannotBeReadEndsTheSearchAndOneWhoseFolderIsAwayIsPassedOver)
{
    auto all = projects();
    add(all[0], "disk-item-a", "Sessions/gone/talk.json");
    auto away = references(all, capture_files());
    ASSERT_TRUE(away.has_value()) << away.error().message;
    EXPECT_TRUE(away->empty());

    all = projects();
    fs::create_directories(m_folder.root() / "Alpha/Sessions/talk.json");
    add(all[0], "disk-item-a", "Sessions/talk.json");
    EXPECT_EQ(references(all, capture_files()).error().message, "Cannot check saved links in talk.json.");
}

}
}

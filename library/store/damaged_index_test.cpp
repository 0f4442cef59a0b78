// Tests of a project index cut short: only its own project is touched, and nothing is lost.
#include "library/store/library.h"

#include "tests/support/alpha_project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::LibraryFolder;
using testing::read_file;
using testing::write_file;

TEST(DamagedIndex, IsSetAsideWholeAndItsProjectReadAgainWhileOtherProjectsKeepTheirs)
{
    LibraryFolder folder;
    fs::path alpha = folder.add_project("Alpha");
    fs::path beta = folder.add_project("Beta");
    const std::string key = "2026-03-02T06-00-00.000000000Z";
    write_file(alpha / "Sources/Captures" / key / "Europe.json", "{}");
    write_file(alpha / "Sources/notes.md", "notes");
    write_file(beta / "Sources/plan.md", "plan");
    auto before = folder.snapshot();
    std::string plan = item_at(before, "Sources/plan.md");

    fs::path index = alpha / ".pellam/nightly/index.json";
    std::string whole = read_file(index);
    std::string cut = whole.substr(0, whole.size() / 2);
    write_file(index, cut);

    auto after = folder.library().snapshot();
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(item_at(*after, "Sources/plan.md"), plan);
    EXPECT_EQ(item_at(*after, "Sources/Captures/" + key + "/Europe.json"), "disk-item-energy-capture-" + key);
    EXPECT_FALSE(item_at(*after, "Sources/notes.md").empty());

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(alpha / ".pellam/nightly")) {
        if (entry.path().filename().string().starts_with("index.damaged-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), cut);
    ASSERT_TRUE(parse_index(read_file(index)));

    auto alpha_id = std::ranges::find(after->projects, "Alpha", &ProjectSummary::name)->id;
    ASSERT_TRUE(after->issues.contains(alpha_id));
    const std::string& issue = after->issues.at(alpha_id);
    EXPECT_TRUE(issue.starts_with("The project index Alpha/.pellam/nightly/index.json was damaged (")) << issue;
    EXPECT_NE(issue.find(" at line "), std::string::npos) << issue;
    EXPECT_NE(issue.find("It is kept as " + kept[0].filename().string() + " beside it"), std::string::npos) << issue;

    // The page's listing says the same, and the next one reads the new index as it is.
    auto text = folder.library().snapshot_text();
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE((*text)->find("The project index Alpha/.pellam/nightly/index.json was damaged"), std::string::npos);
    EXPECT_EQ(folder.snapshot().projects.size(), 2u);
}

// A project as a person leaves it: titles, favourites, statuses, a deliverable's sources, a chat's
// link, a capture's marks, and the project's own colour.
class RebuiltIndex : public testing::AlphaProjectTest {
protected:
    void SetUp() override
    {
        write_file(m_alpha / "Sources/report.md", "report");
        write_file(m_alpha / "Sources/Data/figures.csv", "a,b");
        write_file(m_alpha / "Deliverables/brief.md", "brief");
        write_file(m_alpha / "Sessions/talk.json", R"({"messages":[]})");
        write_file(m_alpha / "Sources/Captures" / m_key / "Europe.json", "{}");
        auto snapshot = m_folder.snapshot();
        auto project = m_folder.library().project(snapshot.projects[0].id);
        ASSERT_TRUE(project) << project.error().message;
        Index& index = project->index();
        index.color = "green";
        auto id = [&](const std::string& path) { return item_at(snapshot, path); };
        const std::string report = id("Sources/report.md");
        index.entries[report].meta = Value { { "title", "Quarterly report" } };
        index.entries[report].edit = Value { { "favourite", true }, { "status", "Ready" } };
        index.entries[id("Sources/Data/figures.csv")].edit = Value { { "title", "Figures" } };
        index.entries[id("Deliverables/brief.md")].edit = Value { { "sources", Value::array({ report }) } };
        index.entries[id("Sessions/talk.json")].edit
            = Value { { "links", Value::array({ id("Deliverables/brief.md") }) } };
        index.entries["disk-item-energy-capture-" + m_key].edit
            = Value { { "energyArchived", true }, { "energyFavourite", true } };
        ASSERT_TRUE(project->persist());
        m_before = stored_index();
        m_whole = read_file(index_path());
    }

    // The ids of the entries whose whole text lies in the first `length` bytes of the index.
    std::vector<std::string> whole_within(size_t length) const
    {
        std::vector<std::string> ids;
        for (const auto& [id, entry] : m_before.entries) {
            size_t at = m_whole.find("\n    \"" + id + "\": {");
            size_t end = m_whole.find("\n    }", at);
            if (at != std::string::npos && end != std::string::npos && end + 6 <= length)
                ids.push_back(id.str());
        }
        return ids;
    }

    void expect_taken_back(const std::vector<std::string>& ids)
    {
        auto snapshot = m_folder.library().snapshot();
        ASSERT_TRUE(snapshot) << snapshot.error().message;
        Index after = stored_index();
        EXPECT_EQ(after.id, m_before.id);
        EXPECT_EQ(after.color, "green");
        for (const auto& id : ids) {
            ASSERT_TRUE(after.entries.contains(id)) << id;
            EXPECT_EQ(after.entries.at(id), m_before.entries.at(id)) << id;
        }
        EXPECT_EQ(snapshot->projects[0].color, "green");
    }

    const std::string m_key = "2026-03-02T06-00-00.000000000Z";
    Index m_before;
    std::string m_whole;
};

TEST_F(RebuiltIndex, TakesBackEveryEntryTheKeptCopyStillHoldsWhole)
{
    // Cut short at every few lines, as a crash or a full disk leaves a file: what came before the
    // cut comes back as it was.
    const size_t entries = m_before.entries.size();
    const size_t in_entries = m_whole.find("\"entries\"") + 16;
    for (size_t length : { m_whole.size() - 1, m_whole.size() * 3 / 4, m_whole.size() / 2, in_entries }) {
        SCOPED_TRACE(length);
        write_file(index_path(), m_whole.substr(0, length));
        auto ids = whole_within(length);
        if (length == m_whole.size() - 1) {
            EXPECT_EQ(ids.size(), entries);
        } else if (length != in_entries) {
            EXPECT_FALSE(ids.empty());
        }
        expect_taken_back(ids);
        write_file(index_path(), m_whole);
    }
}

TEST_F(RebuiltIndex, AnEntryDamagedInTheMiddleCostsOnlyThatEntry)
{
    // A hand edit that breaks one entry: every entry after it is found again.
    auto report = m_before.entries.begin();
    std::string damaged = m_whole;
    size_t at = damaged.find("\"identity\"", damaged.find(report->first));
    damaged.replace(at, 10, "\"ident\0ty");
    write_file(index_path(), damaged);
    std::vector<std::string> others;
    for (const auto& [id, entry] : m_before.entries) {
        if (id != report->first)
            others.push_back(id.str());
    }
    expect_taken_back(others);
}

TEST_F(RebuiltIndex, SaysWhereTheKeptCopyIsUntilItIsRemoved)
{
    write_file(index_path(), m_whole.substr(0, m_whole.size() / 2));
    m_folder.snapshot();
    fs::path kept;
    for (const auto& entry : fs::directory_iterator(m_alpha / ".pellam/nightly")) {
        if (entry.path().filename().string().starts_with("index.damaged-"))
            kept = entry.path();
    }
    ASSERT_FALSE(kept.empty());

    // After a restart, the listing still names the kept copy, in both its forms.
    Library restarted(m_folder.root());
    auto again = restarted.snapshot();
    ASSERT_TRUE(again) << again.error().message;
    ASSERT_TRUE(again->issues.contains(m_before.id));
    EXPECT_NE(again->issues.at(m_before.id).find("It is kept as " + kept.filename().string()), std::string::npos);
    auto text = restarted.snapshot_text();
    ASSERT_TRUE(text);
    EXPECT_NE((*text)->find(kept.filename().string()), std::string::npos);

    // Once the person removes it, the notice goes, from the listing kept as it was too.
    fs::remove(kept);
    text = restarted.snapshot_text();
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)->find(kept.filename().string()), std::string::npos);
    auto last = restarted.snapshot();
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->issues.contains(m_before.id));
}

}
}

// Tests of files whose folder goes away for a while and comes back: their entries wait for them.
#include "library/store/library.h"

#include "library/store/enumeration.h"
#include "platform/time/utc.h"
#include "tests/support/alpha_project.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using testing::item_at;
using testing::item_object;
using testing::read_file;
using testing::write_file;

class FolderReturnTest : public testing::AlphaProjectTest {
protected:
    // Gives the item a title and an edit, as the page's changes do.
    void mark(const std::string& id)
    {
        auto project = m_folder.library().project(stored_index().id);
        ASSERT_TRUE(project) << project.error().message;
        project->index().entries[id].meta = Value { { "title", "Quarterly" } };
        project->index().entries[id].edit = Value { { "note", "kept" } };
        ASSERT_TRUE(project->persist());
    }

    fs::path m_away = m_folder.root().parent_path() / "away";
};

TEST_F(FolderReturnTest, AFolderMovedAwayAndBackKeepsItsIdsTitlesAndEdits)
{
    write_file(m_alpha / "Sources/Reports/2026/q1.md", "first");
    write_file(m_alpha / "Sources/Reports/q2.md", "second");
    auto before = m_folder.snapshot();
    std::string q1 = item_at(before, "Sources/Reports/2026/q1.md");
    std::string q2 = item_at(before, "Sources/Reports/q2.md");
    mark(q1);

    fs::rename(m_alpha / "Sources/Reports", m_away);
    EXPECT_TRUE(m_folder.snapshot().items.empty());
    EXPECT_TRUE(m_folder.snapshot().items.empty());
    // A copy moved back onto another file system comes back as new files at the old paths, with
    // the sizes and modification times they had, as sync clients and backup tools keep them.
    fs::copy(m_away, m_alpha / "Sources/Reports", fs::copy_options::recursive);
    for (const auto& file : fs::recursive_directory_iterator(m_away)) {
        if (file.is_regular_file())
            fs::last_write_time(
                m_alpha / "Sources/Reports" / fs::relative(file.path(), m_away), file.last_write_time());
    }
    fs::remove_all(m_away);

    auto after = m_folder.snapshot();
    EXPECT_EQ(item_at(after, "Sources/Reports/2026/q1.md"), q1);
    EXPECT_EQ(item_at(after, "Sources/Reports/q2.md"), q2);
    EXPECT_EQ((*item_object(after, q1))["title"], "Quarterly");
    EXPECT_EQ(after.edits.at(q1), (Value { { "note", "kept" } }));

    // A library opened anew, as after a restart, reads the same.
    Library restarted(m_folder.root());
    auto again = restarted.snapshot();
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(item_at(*again, "Sources/Reports/2026/q1.md"), q1);
}

TEST_F(FolderReturnTest, AFileDeletedOnItsOwnLeavesTheIndex)
{
    write_file(m_alpha / "Sources/Reports/q1.md", "first");
    write_file(m_alpha / "Sources/Reports/q2.md", "second");
    std::string q1 = item_at(m_folder.snapshot(), "Sources/Reports/q1.md");
    fs::remove(m_alpha / "Sources/Reports/q1.md");
    m_folder.snapshot();
    EXPECT_FALSE(stored_index(m_alpha).entries.contains(q1));
    EXPECT_EQ(stored_index(m_alpha).entries.size(), 1u);

    write_file(m_alpha / "Sources/Reports/q1.md", "first");
    EXPECT_NE(item_at(m_folder.snapshot(), "Sources/Reports/q1.md"), q1);
}

TEST_F(FolderReturnTest, ACaptureFileWithoutAnEntryTakesTheIdItsPathNames)
{
    const std::string key = "2026-03-02T06-00-00.000000000Z";
    fs::path captures = m_alpha / "Sources/Captures" / key;
    write_file(captures / "Europe.json", "{}");
    write_file(captures / "AT.json", "{}");
    write_file(captures / "notes.json", "{}");
    write_file(m_alpha / "Sources/Captures/not-a-key/Europe.json", "{}");
    auto snapshot = m_folder.snapshot();
    EXPECT_EQ(item_at(snapshot, "Sources/Captures/" + key + "/Europe.json"), "disk-item-energy-capture-" + key);
    EXPECT_EQ(item_at(snapshot, "Sources/Captures/" + key + "/AT.json"), "disk-item-energy-country-" + key + "-AT");
    EXPECT_TRUE(item_at(snapshot, "Sources/Captures/" + key + "/notes.json").starts_with("disk-item-"));
    EXPECT_FALSE(item_at(snapshot, "Sources/Captures/" + key + "/notes.json").starts_with("disk-item-energy"));
    EXPECT_FALSE(item_at(snapshot, "Sources/Captures/not-a-key/Europe.json").starts_with("disk-item-energy"));

    // A copy of the capture in another project cannot take ids the first one holds, whichever
    // project is listed first.
    fs::path beta = m_folder.add_project("Beta");
    fs::path another = m_folder.add_project("Aardvark");
    for (const fs::path& project : { beta, another })
        fs::copy(m_alpha / "Sources/Captures", project / "Sources/Captures", fs::copy_options::recursive);
    auto copied = m_folder.snapshot();
    EXPECT_EQ(copied.items.size(), 12u);
    EXPECT_EQ(copied.paths.at("disk-item-energy-capture-" + key), "Sources/Captures/" + key + "/Europe.json");
    EXPECT_EQ(stored_index(m_alpha).entries.count("disk-item-energy-capture-" + key), 1u);
    EXPECT_FALSE(stored_index(beta).entries.contains("disk-item-energy-capture-" + key));
    EXPECT_FALSE(stored_index(another).entries.contains("disk-item-energy-capture-" + key));
}

TEST_F(FolderReturnTest, ADifferentFilePutWhereAFolderWasAwayTakesNothingOfItsEntries)
{
    write_file(m_alpha / "Sources/Reports/q1.md", "first");
    std::string q1 = item_at(m_folder.snapshot(), "Sources/Reports/q1.md");
    mark(q1);
    fs::rename(m_alpha / "Sources/Reports", m_away);
    m_folder.snapshot();
    ASSERT_TRUE(stored_index().entries.at(q1).away);

    // Another file, of another size, at the same path: a new item, and the old entry leaves as a
    // deleted file's does, now that its folder is there again.
    write_file(m_alpha / "Sources/Reports/q1.md", "another text");
    auto after = m_folder.snapshot();
    std::string other = item_at(after, "Sources/Reports/q1.md");
    EXPECT_NE(other, q1);
    EXPECT_EQ((*item_object(after, other))["title"], "q1.md");
    EXPECT_FALSE(after.edits.contains(other));
    EXPECT_FALSE(stored_index().entries.contains(q1));
}

TEST_F(FolderReturnTest, EntriesOfAFolderAwayTooLongLeaveTheIndex)
{
    write_file(m_alpha / "Sources/Reports/q1.md", "first");
    write_file(m_alpha / "Sources/Reports/q2.md", "second");
    auto before = m_folder.snapshot();
    std::string q1 = item_at(before, "Sources/Reports/q1.md");
    std::string q2 = item_at(before, "Sources/Reports/q2.md");
    fs::rename(m_alpha / "Sources/Reports", m_away);
    m_folder.snapshot();

    // q1's folder went away longer ago than entries wait, as a hand-dated index says.
    auto project = m_folder.library().project(stored_index().id);
    ASSERT_TRUE(project) << project.error().message;
    auto away = std::chrono::system_clock::now() - std::chrono::days(away_days + 1);
    project->index().entries.at(q1).away = ampora::utc::format_rfc3339(away);
    ASSERT_TRUE(project->persist());

    Library restarted(m_folder.root());
    ASSERT_TRUE(restarted.snapshot());
    EXPECT_FALSE(stored_index().entries.contains(q1));
    EXPECT_TRUE(stored_index().entries.contains(q2));
}

}
}

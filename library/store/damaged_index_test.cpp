// Tests of a project index cut short: only its own project is touched, and nothing is lost.
#include "library/store/library.h"

#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::store {
namespace {

namespace fs = std::filesystem;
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

}
}

// The entry kept in each capture's day index: a first listing without the summaries cache lists
// from it without reading the captures, and reads a capture whose file is not the one its index
// was made for.
#include "energy/catalogue/kept_summary.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/stored_capture.h"
#include "energy/records/snapshot_json.h"
#include "tests/support/energy_library.h"
#include "tests/support/opened_names.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
namespace snap = energy_snapshot;

const DayIndexer with_day_index = [](const files::Dir& folder, std::string_view item_id, const files::Status& status,
                                      std::string_view bytes, const snap::EnergySnapshot& capture) -> ampora::Result<void> {
    history::index_capture(folder, item_id, status, bytes, capture);
    return {};
};

class KeptSummary : public ::testing::Test {
protected:
    KeptSummary()
    {
        auto board = testing::capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-03-01");
        board.sources.push_back({ "generationWeek", "Week", "2026-03-01", "https://x.test", false, "" });
        for (const auto& capture : { board, testing::capture("2026-03-03T06:00:00Z") }) {
            auto stored = add_capture(
                m_energy.library(), m_energy.project(), m_energy.snapshot(), capture, ChatRow::Without, with_day_index);
            EXPECT_TRUE(stored) << stored.error().message;
            m_keys.push_back(capture_key(capture).value());
        }
    }

    // A first listing: nothing kept in this process.
    std::vector<SnapshotEntry> first_listing()
    {
        SummaryCache::shared().retain(m_energy.library().root().string(), {});
        auto listed = catalogue(m_energy.library(), m_energy.project(), m_energy.snapshot());
        EXPECT_TRUE(listed) << listed.error().message;
        return listed ? *listed : std::vector<SnapshotEntry> {};
    }

    fs::path folder_of(const std::string& key) const { return m_energy.folder() / "Sources/Captures" / key; }
    fs::path index_of(const std::string& key) const
    {
        return folder_of(key) / history::date_index_name(std::string(capture_item_prefix) + key);
    }

    testing::EnergyLibrary m_energy;
    std::vector<std::string> m_keys;
};

TEST_F(KeptSummary, AFirstListingReadsNoCaptureAndListsWhatTheCapturesSay)
{
    m_energy.snapshot();
    std::vector<SnapshotEntry> kept;
    {
        library::testing::OpenedNames opened;
        kept = first_listing();
        EXPECT_EQ(opened.count("Europe.json"), 0u);
    }
    for (const auto& key : m_keys)
        fs::remove(index_of(key));
    EXPECT_EQ(kept, first_listing());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.back().boardDay, "2026-03-01");
}

// A capture changed from outside keeps its old index beside it; an index copied from another
// capture names that capture's file. Neither is served.
TEST_F(KeptSummary, AnIndexMadeForAnotherFileIsNotServed)
{
    const std::string newer_id = std::string(capture_item_prefix) + m_keys[1];
    const auto expected = first_listing();
    // The older capture's file written again, with a feed result it did not have.
    auto changed = testing::capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-03-01");
    changed.feedResults.front().detail = "Storage readings, corrected.";
    std::ofstream(folder_of(m_keys[0]) / "Europe.json", std::ios::trunc)
        << snap::write_snapshot(changed, ampora::json::Layout::Pretty);
    fs::copy_file(index_of(m_keys[0]), index_of(m_keys[1]), fs::copy_options::overwrite_existing);

    library::testing::OpenedNames opened;
    auto listed = first_listing();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(opened.count("Europe.json"), 2u);
    EXPECT_EQ(listed.front(), expected.front());
    EXPECT_EQ(listed.front().id, newer_id);
    auto storage = std::ranges::find(listed.back().feeds, "storage", &FeedSummary::key);
    ASSERT_NE(storage, listed.back().feeds.end());
    EXPECT_EQ(storage->detail, "Storage readings, corrected.");
}

}
}

// Kept summaries: served only for the same fingerprint, and read back from the cache folder by a
// later process.
#include "energy/catalogue/summary_cache.h"

#include "tests/support/energy_library.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

// Tests the cache on objects of its own instead of the shared one, so no test sees another's
// entries. The first test follows an entry through keep, save and a reload from disk, the second
// checks what retain drops, and the third checks the JSON form alone. Fingerprints are made-up
// numbers, since the cache only compares them.
TEST(SummaryCache, ServesAnEntryOnlyForItsFingerprintAndAfterARestart)
{
    library::testing::TempFolder temp;
    auto boarded = testing::capture("2026-03-02T06:00:00Z", "2026-03-01", "2026-02-28");
    boarded.sources.push_back({ "generationWeek", "Week", "2026-03-01", "https://x.test", false, "" });
    SnapshotEntry entry = summary("disk-item-energy-capture-x", boarded, false);
    Fingerprint print { 1, 2, 3, 4, 5, 6, 7 };
    {
        SummaryCache cache;
        cache.use_folder(temp.path() / "cache");
        cache.keep("/library", "disk-item-energy-capture-x", print, entry);
        EXPECT_FALSE(cache.find("/library", "disk-item-energy-capture-x", { 1, 2, 3, 4, 5, 6, 8 }));
        EXPECT_FALSE(cache.find("/other", "disk-item-energy-capture-x", print));
        // Needed before the block ends, because the cache writes nothing when it is destroyed.
        cache.save();
    }
    // Starts with empty maps, so what it finds can only have come from the file.
    SummaryCache restarted;
    restarted.use_folder(temp.path() / "cache");
    EXPECT_EQ(restarted.find("/library", "disk-item-energy-capture-x", print), entry);
    restarted.retain("/library", {});
    EXPECT_FALSE(restarted.find("/library", "disk-item-energy-capture-x", print));
}

TEST(SummaryCache, ForgetsOnlyWhatTheRootNoLongerLists)
{
    SummaryCache cache;
    Fingerprint print { 1, 2, 3, 4, 5, 6, 7 };
    // Both roots hold the same ids, so only the root tells their entries apart.
    for (std::string id : { "disk-item-energy-capture-a", "disk-item-energy-capture-b" }) {
        cache.keep("/library", id, print, summary(id, testing::capture("2026-03-02T06:00:00Z"), false));
        cache.keep("/other", id, print, summary(id, testing::capture("2026-03-02T06:00:00Z"), false));
    }
    // The c id was never kept; listing it must neither fail nor add anything.
    cache.retain("/library", { "disk-item-energy-capture-b", "disk-item-energy-capture-c" });
    EXPECT_FALSE(cache.find("/library", "disk-item-energy-capture-a", print));
    EXPECT_TRUE(cache.find("/library", "disk-item-energy-capture-b", print));
    EXPECT_TRUE(cache.find("/other", "disk-item-energy-capture-a", print));
}

TEST(SummaryCache, AnEntryReadsBackFromItsValueForm)
{
    auto entry = summary("disk-item-energy-capture-x", testing::capture("2026-03-02T06:00:00Z"), true);
    EXPECT_EQ(entry_from_value(*ampora::json::read(json_text(entry, ampora::json::KeyOrder::ByName))), entry);
    // With only an id, the lookup of capturedAt throws inside entry_from_value and comes out as
    // none.
    EXPECT_FALSE(entry_from_value(ampora::json::Value::parse(R"({"id":"x"})")));
}

}
}

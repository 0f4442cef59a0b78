// Recording boards: what is stored, what is skipped quietly and the warning of a failed write.
#include "energy/hourly/record.h"

#include "energy/hourly/board_fixture.h"
#include "energy/hourly/store.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::energy_hourly {
namespace {

using ampora::json::Value;

// Drives `record` and the function `recorder` returns against a temporary folder, then looks at
// the disk and the returned warning. Skipped boards are told from stored ones by whether the store
// folder exists, so the skips must come before the first board that is stored.
TEST(HourlyRecord, StoresReadingsAndSkipsWhatHoldsNone)
{
    library::testing::TempFolder temp;
    std::filesystem::path folder = store_dir(temp.path());
    ampora::ManualClock clock;
    Record store = recorder(folder, clock);

    EXPECT_EQ(store(testing::one_zone_board("2026-03-14", nullptr), Route::Published), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder));
    Value sample = testing::one_zone_board("2026-03-14", 7);
    // The board holds a 7 and would be stored but for this flag.
    sample["sample"] = true;
    EXPECT_EQ(store(sample, Route::Published), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder));
    // With neither folder nor board, the call returns before it dereferences either.
    EXPECT_EQ(record(std::nullopt, nullptr, Route::Published, clock), std::nullopt);

    EXPECT_EQ(store(testing::one_zone_board("2026-03-14", 7), Route::Direct), std::nullopt);
    auto stored = read(folder, "2026-03-14");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->zones.at("FR").load_mw[0], 7.0);
    EXPECT_EQ((*stored)->zones.at("FR").source, Route::Direct);
}

TEST(HourlyRecord, AFailedWriteIsTheWarning)
{
    library::testing::TempFolder temp;
    // A plain file at the store's path keeps the folder from being opened, so the merge fails.
    library::testing::write_file(temp.path() / "Hourly", "a file where the folder belongs");
    ampora::ManualClock clock;
    Value board = testing::one_zone_board("2026-03-14", 7);
    auto warning = record(store_dir(temp.path()), &board, Route::Published, clock);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->starts_with("Ampora could not save the hourly readings for 2026-03-14. ")) << *warning;
}

}
}

// The day-request lock within this process and against another, and the saving of new captures.
#include "energy/catalogue/day_request.h"

#include "energy/catalogue/catalogue.h"
#include "platform/time/utc.h"
#include "tests/support/energy_library.h"
#include "tests/support/flock_elsewhere.h"
#include "tests/support/library_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace quillon_lib::library::energy {
namespace {

namespace fs = std::filesystem;
using testing::capture;
using testing::EnergyLibrary;

// Counts in blocks of 24 hours on the system clock, which has no daylight saving shifts, so each
// step is exactly one UTC day. Negative values go back.
std::string day_from_today(int days)
{
    return ampora::utc::format_day(
        ampora::utc::day_of(std::chrono::system_clock::now() + std::chrono::hours(24) * days));
}

class DayRequest : public ::testing::Test {
protected:
    fs::path requests() const { return m_energy.folder() / ".pellam/nightly/energy-requests"; }

    // Tries the lock from outside this process, which shows that it is visible to other programs
    // and not just bookkeeping in this one.
    bool free_elsewhere(const std::string& day) const { return ampora::testing::lockable_elsewhere(requests() / day); }

    EnergyLibrary m_energy;
};

TEST_F(DayRequest, RefusedDaysCreateNothing)
{
    // The rows cover three refusals: text that is no date, a day that is misspelled or still to
    // come, and a day before 1993. Tomorrow and 1992-12-31 are the nearest days outside each end
    // of the range.
    const std::pair<std::string, std::string> refusals[] = {
        { "yesterday", "Enter a calendar date as YYYY-MM-DD." },
        { "2026-3-04", "The snapshot day must be a valid UTC date through today." },
        { "2024-2-01", "The snapshot day must be a valid UTC date through today." },
        { day_from_today(1), "The snapshot day must be a valid UTC date through today." },
        // Days no source serves are refused before anything is asked.
        { "0000-01-01", "Choose 1993-01-01 or later: no source has readings for earlier days." },
        { "0001-01-01", "Choose 1993-01-01 or later: no source has readings for earlier days." },
        { "1992-12-31", "Choose 1993-01-01 or later: no source has readings for earlier days." },
    };
    for (const auto& [day, text] : refusals) {
        auto lock = request_lock(m_energy.library(), day);
        ASSERT_FALSE(lock) << day;
        EXPECT_EQ(lock.error().message, text) << day;
    }
    // Even the parent of the day folders is missing, so the day was checked before anything was
    // made.
    EXPECT_FALSE(fs::exists(requests()));
}

TEST_F(DayRequest, OneRequestPerDayHereAndInOtherProcesses)
{
    const std::string today = day_from_today(0);
    const std::string yesterday = day_from_today(-1);
    auto first = request_lock(m_energy.library(), today);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(first->project, m_energy.project());

    // The same process asks again through a newly opened folder and is refused as another program
    // would be.
    auto second = request_lock(m_energy.library(), today);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "A snapshot request for " + today + " is already in progress");
    EXPECT_FALSE(free_elsewhere(today));
    // Another day goes on beside it.
    EXPECT_TRUE(request_lock(m_energy.library(), yesterday));

    // Moving the lock into an optional lets the test end its life at a chosen point; the result it
    // was moved from must not keep the day locked.
    std::optional<DayLock> released = std::move(*first);
    released.reset();
    EXPECT_TRUE(free_elsewhere(today));
    // The day's folder stays after the release, so this locks an existing folder. The temporary
    // lock ends with the statement, leaving the day free for the holder below.
    EXPECT_TRUE(request_lock(m_energy.library(), today));
    // The folder is open to its owner alone, mode 0700.
    EXPECT_EQ(fs::status(requests() / today).permissions() & fs::perms::all, fs::perms::owner_all);

    // A lock held by another program.
    ampora::testing::HeldElsewhere holder(requests() / today);
    auto busy = request_lock(m_energy.library(), today);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message, "A snapshot request for " + today + " is already in progress");
    holder.release();
    EXPECT_TRUE(request_lock(m_energy.library(), today));
}

TEST_F(DayRequest, ADatedCaptureIsStoredAndOpenedWhileItsProjectLasts)
{
    auto saved = save_requested_snapshot(
        m_energy.library(), m_energy.project(), capture("2026-01-06T08:00:00Z", "2026-01-05"), {});
    ASSERT_TRUE(saved) << saved.error().message;
    // The id holds the requested day first and then the capture time, with dashes for colons and
    // nine fractional digits.
    EXPECT_EQ(saved->captureId, "disk-item-energy-capture-day-2026-01-05-2026-01-06T08-00-00.000000000Z");
    SnapshotEntry entry = saved->capture_summary();
    EXPECT_EQ(entry.requestedDate, "2026-01-05");
    EXPECT_TRUE(reported_readings(entry));
    auto listed = catalogue(m_energy.library(), m_energy.project(), m_energy.snapshot());
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().id, saved->captureId);

    // An unknown project id is an error; the capture is not put into another project instead.
    auto gone = save_requested_snapshot(
        m_energy.library(), "no-such-project", capture("2026-01-06T09:00:00Z", "2026-01-05"), {});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message, "The original project is no longer in this library. Reopen it before refreshing.");
}

TEST(NoReadings, OnlyTheClimateNormalsDoNotCount)
{
    SnapshotEntry entry;
    entry.requestedDate = "2026-01-05";
    // An entry without feeds has no readings.
    EXPECT_FALSE(reported_readings(entry));
    // Full coverage from the climate feed does not count, and storage is listed but reported
    // nothing, so the answer stays false.
    entry.feeds.push_back({ .key = "copernicusPecd", .reportedCoverage = SnapshotCoverage::Full });
    entry.feeds.push_back({ .key = "storage", .reportedCoverage = SnapshotCoverage::None });
    EXPECT_FALSE(reported_readings(entry));
    EXPECT_EQ(no_readings_text(entry), "No readings for 2026-01-05. The request details are in Snapshots.");
    // Partial coverage of a single other feed is enough.
    entry.feeds.push_back({ .key = "prices", .reportedCoverage = SnapshotCoverage::Partial });
    EXPECT_TRUE(reported_readings(entry));
}

}
}

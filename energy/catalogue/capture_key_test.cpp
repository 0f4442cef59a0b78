// Capture ids: one id for one instant whatever its offset, the dated form, and the identity check.
#include "energy/catalogue/capture_key.h"

#include "energy/records/snapshot_json.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

// Sets just the two fields capture_key reads; the rest of the snapshot stays at its defaults.
energy_snapshot::EnergySnapshot captured(std::string at, std::optional<std::string> day = std::nullopt)
{
    energy_snapshot::EnergySnapshot snapshot;
    snapshot.capturedAt = std::move(at);
    snapshot.requestedDay = std::move(day);
    return snapshot;
}

TEST(CaptureKey, OneInstantIsOneId)
{
    // A time without a fraction still gets nine zeros, which keeps ids the same width.
    EXPECT_EQ(capture_key(captured("2026-03-14T17:00:00Z")).value(), "2026-03-14T17-00-00.000000000Z");
    // 19:00 at two hours ahead of UTC is 17:00 UTC, so the id equals the one above.
    EXPECT_EQ(capture_key(captured("2026-03-14T19:00:00+02:00")).value(), "2026-03-14T17-00-00.000000000Z");
    EXPECT_EQ(capture_key(captured("2026-03-14T17:00:00.123456789Z")).value(), "2026-03-14T17-00-00.123456789Z");
    EXPECT_FALSE(capture_key(captured("yesterday")));
}

TEST(CaptureKey, DatedIdsCheckTheDayFormOnly)
{
    // A day far ahead of any clock still names its capture.
    EXPECT_EQ(capture_key(captured("2026-03-14T17:00:00Z", "2999-01-02")).value(),
        "day-2999-01-02-2026-03-14T17-00-00.000000000Z");
    // The month lacks its leading zero, so the day fails to parse and no id is made.
    EXPECT_FALSE(capture_key(captured("2026-03-14T17:00:00Z", "2026-3-14")));
}

TEST(CaptureKey, StoredBytesMustBeTheCaptureTheirItemNames)
{
    auto snapshot = captured("2026-03-14T17:00:00.000000000Z", "2026-03-13");
    // The bytes come from the real writer, so the check runs over the same text form a stored
    // capture has.
    std::string bytes = energy_snapshot::write_snapshot(snapshot, ampora::json::Layout::Compact);
    auto checked = checked_capture("disk-item-energy-capture-day-2026-03-13-2026-03-14T17-00-00.000000000Z", bytes);
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_EQ(checked->requestedDay, "2026-03-13");
    // Same bytes, but the item name leaves out the day: the rebuilt key starts with
    // "day-2026-03-13-" and no longer matches.
    EXPECT_EQ(checked_capture("disk-item-energy-capture-2026-03-14T17-00-00.000000000Z", bytes).error().message,
        "The capture's identity does not match its stored metadata");
    // The lone brace fails in the reader before any identity check, and the message shows the id
    // without its prefix.
    EXPECT_EQ(checked_capture("disk-item-energy-capture-x", "{").error().message,
        "The saved capture x cannot be read: its Europe.json is damaged at line 1 column 2. Delete it in Snapshots "
        "and capture the day again.");
}

}
}

// Which capture the workspace opens: the built-in one stored on first use, newer latest captures,
// the market-board rule, archived and dated captures.
#include "energy/catalogue/workspace.h"

#include "energy/catalogue/bundled_snapshot.h"
#include "tests/support/energy_library.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::energy {
namespace {

namespace snap = energy_snapshot;
using testing::capture;
using testing::EnergyLibrary;

// Runs workspace_in_project and open_stored against a library on disk and checks which capture
// comes out. The built-in capture, taken on 2026-12-02 at 17:00:18.182Z, is the fixed point: the
// other captures are taken after it, and this id belongs to an undated one from the next morning.
// Each test has a fixture of its own, but the steps within a test build on one another, so their
// order matters.
const std::string newer = "disk-item-energy-capture-2026-12-03T06-00-00.000000000Z";

// The helpers ask for the library's snapshot anew on each call, so each step sees what the earlier
// ones stored or archived.
class WorkspaceChoice : public ::testing::Test {
protected:
    Workspace open(std::optional<snap::EnergySnapshot> fresh = std::nullopt)
    {
        auto workspace
            = workspace_in_project(m_energy.library(), m_energy.project(), m_energy.snapshot(), std::move(fresh), {});
        // Throws because GoogleTest's ASSERT macros work only in functions returning void; the
        // uncaught exception fails the test with the error's message.
        if (!workspace)
            throw std::runtime_error(workspace.error().message);
        return std::move(*workspace);
    }

    // Adds the capture directly, without the choice in workspace_in_project, so a test can also
    // store one that would not be shown.
    void store(const snap::EnergySnapshot& capture)
    {
        ASSERT_TRUE(
            add_capture(m_energy.library(), m_energy.project(), m_energy.snapshot(), capture, ChatRow::Without, {}));
    }

    void archive(const std::string& id)
    {
        ASSERT_TRUE(m_energy.library().archive_captures(m_energy.project(), { id }, true));
    }

    EnergyLibrary m_energy;
};

TEST_F(WorkspaceChoice, AnEmptyLibraryStoresTheBuiltInCaptureOnce)
{
    Workspace first = open();
    EXPECT_EQ(first.captureId, bundled_id::ID());
    EXPECT_EQ(bundled_id::ID(), "disk-item-energy-capture-2026-12-02T17-00-18.182000000Z");
    EXPECT_EQ(first.countryItems.size(), 32u);
    EXPECT_EQ(first.countryItems.at("DE"), "disk-item-energy-country-2026-12-02T17-00-18.182000000Z-DE");
    EXPECT_TRUE(first.library.paths.contains("disk-item-energy-chat"));
    // Counted after the first open, so an equal count later shows that the second open added no
    // rows.
    size_t items = m_energy.snapshot().items.size();

    Workspace second = open();
    EXPECT_EQ(second.captureId, bundled_id::ID());
    EXPECT_EQ(m_energy.snapshot().items.size(), items);
    // Also pins the order of the first two fields.
    EXPECT_TRUE(second.json_text().starts_with(R"({"projectId":")" + m_energy.project() + R"(","captureId":")"));
}

TEST_F(WorkspaceChoice, TheTableOfChoices)
{
    // Puts the built-in capture into the library, so that it can be archived further down.
    open();
    // A newer capture without a board gives way to the built-in one, unless that is archived.
    store(capture("2026-12-03T06:00:00Z"));
    EXPECT_EQ(open().captureId, bundled_id::ID());
    archive(bundled_id::ID());
    EXPECT_EQ(open().captureId, newer);

    // A dated capture, however recent, is never chosen.
    store(capture("2026-12-04T06:00:00Z", "2026-12-03", "2026-12-03"));
    EXPECT_EQ(open().captureId, newer);

    // With every latest capture archived the newest is still shown.
    archive(newer);
    EXPECT_EQ(open().captureId, newer);

    // A newer capture with a board is shown.
    store(capture("2026-12-05T06:00:00Z", std::nullopt, "2026-12-04"));
    // This capture is the only undated one not archived, so the first search in stored_fallback
    // already finds it.
    EXPECT_EQ(open().captureId, "disk-item-energy-capture-2026-12-05T06-00-00.000000000Z");
}

TEST_F(WorkspaceChoice, AFreshCaptureIsStoredOnlyWhenNewer)
{
    open();
    Workspace fresh = open(capture("2026-12-03T06:00:00Z", std::nullopt, "2026-12-02"));
    EXPECT_EQ(fresh.captureId, newer);
    size_t items = m_energy.snapshot().items.size();
    // The same instant as 06:00Z written with another offset, so it gets the same id. An equal id
    // is not newer, so nothing is stored and the fallback finds the capture from the first call.
    Workspace again = open(capture("2026-12-03T07:00:00+01:00", std::nullopt, "2026-12-02"));
    EXPECT_EQ(again.captureId, newer);
    EXPECT_EQ(m_energy.snapshot().items.size(), items);
}

TEST_F(WorkspaceChoice, OpeningNeedsALiveCaptureWithEveryCountry)
{
    open();
    store(capture("2026-12-03T06:00:00Z"));
    // Opening by id skips the market-board rule: this capture has no board, yet it is opened and
    // not replaced by the built-in one.
    auto opened = open_stored(m_energy.library(), m_energy.project(), m_energy.snapshot(), newer);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->capture_summary().id, newer);
    EXPECT_EQ(open_stored(m_energy.library(), m_energy.project(), m_energy.snapshot(), "disk-item-energy-capture-x")
                  .error()
                  .message,
        "Unknown stored energy snapshot");

    // The capture still lists France, but the snapshot taken afterwards has no path for its item,
    // which selected_workspace reports by the country's name.
    std::filesystem::remove(m_energy.folder() / "Sources/Captures/2026-12-03T06-00-00.000000000Z/FR.json");
    EXPECT_EQ(open_stored(m_energy.library(), m_energy.project(), m_energy.snapshot(), newer).error().message,
        "The saved capture is missing France.");
}

// A hand-damaged capture says which capture it is and what to do, keeping where reading stopped.
TEST_F(WorkspaceChoice, ADamagedCaptureIsNamedWithWhatToDo)
{
    open();
    store(capture("2026-12-03T06:00:00Z"));
    const auto europe = m_energy.folder() / "Sources/Captures/2026-12-03T06-00-00.000000000Z/Europe.json";
    ASSERT_TRUE(std::filesystem::exists(europe));
    library::testing::write_file(europe, "{\"");
    // The message names the capture by its key, without the item prefix, which is also the name of
    // its folder.
    EXPECT_EQ(open_stored(m_energy.library(), m_energy.project(), m_energy.snapshot(), newer).error().message,
        "The saved capture 2026-12-03T06-00-00.000000000Z cannot be read: its Europe.json is damaged at line 1 "
        "column 3. Delete it in Snapshots and capture the day again.");
}

}
}

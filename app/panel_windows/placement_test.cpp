/*
 * Exercises the placement functions with hand-computed positions, against a fake window system
 * that records where each window ended up. The pure corner search is checked first with plain
 * rectangles, then sizing and clamping on one monitor, then the choice of monitor, and last the
 * reopening of a pane. That last step also depends on the record in Desktop, which has to be
 * filled before a pane may come back. Positions are physical pixels, while requested sizes and
 * offsets are logical and grow with the scale.
 */
#include "app/panel_windows/placement.h"

#include "app/panel_windows/fake_windows.h"

#include <gtest/gtest.h>

using namespace quillon_lib::panel_windows;
using fakes::FakeWindows;

namespace {

struct CornerCase {
    const char* label;
    int32_t x;
    int32_t y;
};

}

TEST(NewPaneOrigin, EachPaneHasItsCornerOnAnEmptyMonitor)
{
    // The area starts away from zero, so an answer that forgot to add its origin would show. The
    // right column is 100 + 1000 - 400 = 700 and the bottom row is 50 + 800 - 300 = 550.
    Rect area { 100, 50, 1000, 800 };
    for (auto [label, x, y] : { CornerCase { "pane-item", 700, 50 }, CornerCase { "pane-chat", 700, 550 },
             CornerCase { "pane-deliverables", 100, 550 }, CornerCase { "pane-canvas", 100, 50 },
             CornerCase { "pane-visualization", 100, 50 } }) {
        auto origin = new_pane_origin(label, area, 400, 300, {});
        EXPECT_EQ(origin.x, x) << label;
        EXPECT_EQ(origin.y, y) << label;
    }
}

// When no candidate spot is free, the one with the smallest summed overlap is taken, and the
// pane's own corner is favoured only between equal scores.
TEST(NewPaneOrigin, CoveredCornersGiveWayToTheLeastOverlap)
{
    Rect area { 0, 0, 1000, 1000 };
    // Every corner holds a window of the same size: an edge or the centre overlaps less.
    std::vector<Rect> corners
        = { { 0, 0, 400, 400 }, { 600, 0, 400, 400 }, { 600, 600, 400, 400 }, { 0, 600, 400, 400 } };
    auto origin = new_pane_origin("pane-item", area, 400, 400, corners);
    // Top centre (300, 0) overlaps two corner windows by 100 x 400 each, as do the other edges;
    // the centre (300, 300) overlaps all four by 100 x 100 = 40,000 in total, the least.
    EXPECT_EQ(origin.x, 300);
    EXPECT_EQ(origin.y, 300);
    // Equal scores: the preferred corner wins.
    auto tie = new_pane_origin("pane-chat", area, 400, 400, { { 450, 450, 100, 100 } });
    // The small window spans 450 to 550 and the bottom right corner starts at 600, so the overlap
    // there is zero. Other corners score zero too, and chat still gets its own.
    EXPECT_EQ(tie.x, 600);
    EXPECT_EQ(tie.y, 600);
}

TEST(NewPaneOrigin, AWindowLargerThanTheAreaStaysAtItsOrigin)
{
    // Right-aligning would give 10 + 300 - 500 = -190, left of the area. The result is held at the
    // area's origin, so the top-left part of the window stays reachable.
    auto origin = new_pane_origin("pane-chat", { 10, 20, 300, 200 }, 500, 400, {});
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 20);
}

TEST(PlaceWithinMonitor, KeepsTheWholeFrameOnTheMonitorAtEitherScale)
{
    // The point is physical, while the size and the offset are logical and are multiplied by the
    // scale. The expected width and height are those of the inner area, without the title bar.
    struct Case {
        double scale;
        double point_x;
        LogicalSize size;
        int32_t x;
        int32_t y;
        uint32_t width;
        uint32_t height;
    };
    // Monitor 1000 x 800 at (0, 0); title bar 30 physical pixels; offset (24, 12) logical.
    for (auto c : { Case { 1, 990, { 300, 200 }, 700, 88, 300, 200 }, Case { 2, 990, { 300, 200 }, 400, 76, 600, 400 },
             Case { 1, 500, { 2000, 2000 }, 0, 0, 1000, 770 } }) {
        // At scale 1 the left edge would be 990 - 24 = 966, but a width of 300 allows at most 700;
        // the top is 100 - 12 = 88. At scale 2 the width is 600, so x stops at 400, and the top is
        // 100 - 24 = 76. The oversized window shrinks to 1000 by 800 - 30 = 770, which leaves only
        // (0, 0) for it.
        FakeWindows windows;
        windows.add("pane-chat", { 0, 0 }, { 100, 100 }, 30, c.scale);
        Monitor monitor { { 0, 0 }, { 1000, 800 }, c.scale };
        ASSERT_TRUE(place_within_monitor(windows, "pane-chat", monitor, c.size, { c.point_x, 100 }, { 24, 12 }));
        auto& placed = windows.windows["pane-chat"];
        EXPECT_EQ(placed.position.x, c.x) << c.scale;
        EXPECT_EQ(placed.position.y, c.y) << c.scale;
        EXPECT_EQ(placed.inner.width, c.width) << c.scale;
        EXPECT_EQ(placed.inner.height, c.height) << c.scale;
    }
}

TEST(PlaceWithinMonitor, WithoutAMonitorUsesTheWindowScaleAndDoesNotClamp)
{
    FakeWindows windows;
    windows.add("pane-item", { 0, 0 }, { 10, 10 }, 0, 2);
    // At the window's scale of 2 the width is 100.25 x 2 = 200.5, which rounds up to 201. The
    // negative x is kept, because there is no monitor to hold the window on.
    ASSERT_TRUE(place_within_monitor(windows, "pane-item", std::nullopt, { 100.25, 50 }, { -500, 40 }, {}));
    EXPECT_EQ(windows.windows["pane-item"].position.x, -500);
    EXPECT_EQ(windows.windows["pane-item"].inner.width, 201u);
}

TEST(PlaceWithinMonitor, AFailingRequestIsTheShellsError)
{
    FakeWindows windows;
    windows.add("pane-item", { 0, 0 }, { 10, 10 });
    // Only the positioning call is made to fail, which shows that its error is passed on to the
    // caller unchanged.
    windows.failing.insert({ "set_logical_position", "*" });
    auto placed = place_within_monitor(windows, "pane-item", std::nullopt, { 100, 50 }, { 0, 0 }, {});
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message, "boom");
}

TEST(PlaceOnDisplay, UsesTheMonitorUnderThePointElseTheReferencesMonitor)
{
    FakeWindows windows;
    windows.screens = { Monitor { { 0, 0 }, { 1000, 800 }, 1 }, Monitor { { 1000, 0 }, { 2000, 1600 }, 2 } };
    // The reference window lies on the first monitor, so the two ways of choosing a monitor lead
    // to different scales and can be told apart.
    windows.add("main", { 100, 100 }, { 500, 400 });
    windows.add("pane-chat", { 0, 0 }, { 10, 10 });
    ASSERT_TRUE(place_on_display(windows, "main", "pane-chat", { 1500, 300 }, { 100, 100 }, {}));
    // 200 physical pixels on the scale-2 monitor, at x 1500: logical 100 wide at 750.
    EXPECT_EQ(windows.windows["pane-chat"].logical_size.first, 100);
    EXPECT_EQ(windows.windows["pane-chat"].logical_position.first, 750);
    // Off every monitor: the main window's monitor clamps it back on.
    ASSERT_TRUE(place_on_display(windows, "main", "pane-chat", { -300, 300 }, { 100, 100 }, {}));
    // With no monitor under x -300, the first monitor supplies both the scale of 1 and the left
    // limit of 0.
    EXPECT_EQ(windows.windows["pane-chat"].position.x, 0);
    EXPECT_EQ(windows.windows["pane-chat"].inner.width, 100u);
}

// Shared start for reopening a pane: a main window with an outer height of 700 + 20 = 720 and a
// hidden chat window. The workspace begins combined, because a new Desktop has no record.
class BrokenPane : public ::testing::Test {
protected:
    Desktop desktop;
    FakeWindows windows;

    void SetUp() override
    {
        windows.add("main", { 0, 0 }, { 1000, 700 }, 20);
        windows.add("pane-chat", { 0, 0 }, { 10, 10 }, 20).visible = false;
    }
    void breakWorkspace()
    {
        // The record may be touched only under its mutex. The lock ends with this function, so it
        // is free again when the placement under test runs.
        std::lock_guard lock(desktop.record_mutex());
        desktop.record() = Frame { "Ampora", { 0, 0 }, { 1000, 700 }, {}, false, false };
    }
};

// Without a record there is no broken workspace to reopen into, so the call fails with a message
// instead of placing the window.
TEST_F(BrokenPane, RefusedWhileCombined)
{
    auto placed = place_broken_pane(desktop, windows, "main", "pane-chat", { 300, 200 });
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message, "Break the workspace before reopening a panel");
}

TEST_F(BrokenPane, ComesBackWhereItWasDismissedWhileThatMonitorIsConnected)
{
    breakWorkspace();
    // The saved outer height of 320 is the inner 300 plus the title bar of 20. The saved size
    // differs from the 300 x 200 passed below, so the width check tells which one was used.
    desktop.record()->saved["pane-chat"] = PaneGeometry { { 100, 200 }, { 400, 320 }, 400, 300 };
    ASSERT_TRUE(place_broken_pane(desktop, windows, "main", "pane-chat", { 300, 200 }));
    EXPECT_EQ(windows.windows["pane-chat"].position.x, 100);
    EXPECT_EQ(windows.windows["pane-chat"].position.y, 200);
    EXPECT_EQ(windows.windows["pane-chat"].inner.width, 400u);

    // Its monitor is gone: a free corner on the main window's monitor instead (chat: bottom right).
    desktop.record()->saved["pane-chat"].outer_position = { 5000, 200 };
    ASSERT_TRUE(place_broken_pane(desktop, windows, "main", "pane-chat", { 300, 200 }));
    // The requested size applies again here. The bottom edge is reckoned with the outer height,
    // 200 + 20 = 220, so the title bar fits on the monitor as well.
    EXPECT_EQ(windows.windows["pane-chat"].position.x, 1920 - 300);
    EXPECT_EQ(windows.windows["pane-chat"].position.y, 1080 - 220);
    EXPECT_EQ(windows.windows["pane-chat"].inner.height, 200u);
}

TEST_F(BrokenPane, AvoidsOpenWindowsAndIsLimitedToAQuarterOfTheMonitor)
{
    breakWorkspace();
    // This window fills the bottom right corner, which is the one chat prefers.
    windows.add("pane-item", { 1920 - 500, 1080 - 500 }, { 500, 500 });
    ASSERT_TRUE(place_broken_pane(desktop, windows, "main", "pane-chat", { 5000, 5000 }));
    auto& placed = windows.windows["pane-chat"];
    // A quarter of the monitor means half of each side: 1920 / 2 = 960 wide and 1080 / 2 = 540
    // high. The height limit covers the outer frame, so the title bar's 20 comes off the inner
    // height.
    EXPECT_EQ(placed.inner.width, 960u);
    EXPECT_EQ(placed.inner.height, 540u - 20u);
    // Bottom right would cover pane-item and top left the main window's frame would cover it:
    // top right overlaps only a strip of the main window.
    EXPECT_EQ(placed.position.x, 960);
    EXPECT_EQ(placed.position.y, 0);
}

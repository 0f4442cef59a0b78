/*
 * Runs the panel commands against an in-memory window system and checks the resulting windows, the
 * error texts and the desktop record. Each test calls open() to create the main window and two
 * hidden panes, issues commands, then reads the fake's windows map directly. The fake's requests
 * list shows whether a command tried to change anything, and its failing set makes a chosen call
 * on a chosen window return an error. Tests of the broken state first arrange two tiles, because
 * that is what creates the record.
 */
#include "app/panel_windows/panel_commands.h"

#include "app/panel_windows/fake_windows.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillon_lib::panel_windows;
using fakes::FakeWindows;

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// Handed to each arrange and combine, so finding it on the main window proves that restore ran and
// set it.
const MinimumSize configured_minimum = std::pair { 780.0, 540.0 };

// GoogleTest builds a new fixture for each test, so no record, zoom level or window carries over
// from one test to the next.
class PanelCommands : public ::testing::Test {
protected:
    Desktop desktop;
    FakeWindows windows;

    // Main window at (100, 50) with a 30-pixel title bar; hidden pane windows for canvas and chat.
    void open(double scale = 1)
    {
        // Sizes and title bar grow with the scale but the position does not: at scale 2 the main
        // window is still at (100, 50), now 2000 x 1400 inside with a 60-pixel bar.
        auto& main = windows.add(
            "main", { 100, 50 }, { uint32_t(1000 * scale), uint32_t(700 * scale) }, uint32_t(30 * scale), scale);
        main.title = "Ampora";
        // The 10 x 10 size is a placeholder that an arrangement or placement has to replace. No
        // window is made for pane-canvas or pane-visualization, so tests use those labels for
        // windows that do not exist.
        windows.add("pane-chat", { 0, 0 }, { 10, 10 }, uint32_t(30 * scale), scale).visible = false;
        windows.add("pane-item", { 0, 0 }, { 10, 10 }, uint32_t(30 * scale), scale).visible = false;
    }
    // Splits the 1000 x 700 viewport into equal halves, canvas on the left and chat on the right.
    // The window argument lets a test issue the command from elsewhere.
    ampora::Result<void> arrange_two(std::string_view window = "main")
    {
        return arrange_panels(desktop, windows, window,
            { { 0, 0, 500, 700, Pane::Canvas }, { 500, 0, 500, 700, Pane::Chat } }, { 1000, 700 }, configured_minimum);
    }
};

}

TEST_F(PanelCommands, TwoTilesMeetTheMainWindowsEdgesWithAGapBetweenThem)
{
    // Each scale needs its own Desktop and windows, because arranging with a record already
    // present does nothing.
    for (double scale : { 1.0, 2.0 }) {
        Desktop fresh;
        windows = {};
        open(scale);
        ASSERT_TRUE(arrange_panels(fresh, windows, "main",
            { { 0, 0, 500, 700, Pane::Canvas }, { 500, 0, 500, 700, Pane::Chat } }, { 1000, 700 }, configured_minimum));
        auto& main = windows.windows["main"];
        auto& chat = windows.windows["pane-chat"];
        // Each side gives up 3 logical pixels at the shared edge. At scale 1 the main window spans
        // 100 to 597 and chat 603 to 1100, leaving 6 between them.
        int32_t gap = int32_t(3 * scale);
        EXPECT_EQ(main.position.x, 100);
        EXPECT_EQ(main.inner.width, uint32_t(500 * scale) - gap) << scale;
        EXPECT_EQ(chat.position.x, 100 + int32_t(500 * scale) + gap) << scale;
        EXPECT_EQ(chat.position.x + int32_t(chat.inner.width), 100 + int32_t(1000 * scale)) << scale;
        // Top of the main window's outer frame to its bottom, each less its own title bar.
        EXPECT_EQ(chat.position.y, 50);
        // At scale 1 chat's 700 inside plus its own 30-pixel bar match the main window's former
        // outer height of 730, so both end at 780.
        EXPECT_EQ(chat.inner.height, uint32_t(700 * scale));
        // The canvas stays in the main window, which takes that pane's title; chat moves to its
        // own window.
        EXPECT_EQ(main.title, "Data Canvas");
        EXPECT_EQ(chat.title, "Agent");
        EXPECT_TRUE(chat.visible);
        // The minimum has to be lifted while broken: at scale 1 the main window is 497 wide, well
        // under the configured 780.
        EXPECT_FALSE(main.min_size.has_value());
        // The record must hold the title and size from before the break, since combining puts
        // those back. It is read under its mutex here as in the commands.
        std::lock_guard lock(fresh.record_mutex());
        ASSERT_TRUE(fresh.record());
        EXPECT_EQ(fresh.record()->title, "Ampora");
        EXPECT_EQ(fresh.record()->inner_size.width, uint32_t(1000 * scale));
    }
}

// The pane kept in the main window depends on a fixed ranking, not on the order of the tiles:
// canvas, chat, deliverables, visualization, then item.
TEST(MainPane, FollowsThePaneOrder)
{
    // Only the pane matters to main_pane here, so every tile gets the same dummy frame.
    auto tiles = [](std::initializer_list<Pane> panes) {
        std::vector<Tile> made;
        for (Pane pane : panes)
            made.push_back({ 0, 0, 1, 1, pane });
        return made;
    };
    // Canvas is chosen although it comes second in the list.
    EXPECT_EQ(main_pane(tiles({ Pane::Chat, Pane::Canvas })), Pane::Canvas);
    EXPECT_EQ(main_pane(tiles({ Pane::Item, Pane::Chat })), Pane::Chat);
    EXPECT_EQ(main_pane(tiles({ Pane::Item, Pane::Visualization, Pane::Deliverables })), Pane::Deliverables);
    EXPECT_EQ(main_pane(tiles({ Pane::Item, Pane::Visualization })), Pane::Visualization);
}

// Each refusal must come before the first window request, so an invalid layout leaves the
// workspace as it was.
TEST_F(PanelCommands, InvalidLayoutsChangeNothing)
{
    open();
    Tile a { 0, 0, 500, 700, Pane::Canvas }, b { 500, 0, 500, 700, Pane::Chat };
    struct Case {
        std::string_view window;
        std::vector<Tile> tiles;
        std::array<double, 2> viewport;
    };
    std::vector<Tile> six(6, a);
    // The index wraps at 5, so the sixth tile repeats the first pane; this layout breaks the limit
    // of five and the rule against duplicates together.
    for (size_t index = 0; index < six.size(); ++index)
        six[index].pane = all_panes[index % 5];
    // In order: too few tiles, too many, one pane twice, a tile of zero width, a NaN position, a
    // NaN viewport, a viewport of zero height, and a call from a window other than main.
    for (auto& c : std::vector<Case> { { "main", { a }, { 1000, 700 } }, { "main", six, { 1000, 700 } },
             { "main", { a, a }, { 1000, 700 } }, { "main", { a, { 500, 0, 0, 700, Pane::Chat } }, { 1000, 700 } },
             { "main", { a, { nan_value, 0, 500, 700, Pane::Chat } }, { 1000, 700 } },
             { "main", { a, b }, { nan_value, 700 } }, { "main", { a, b }, { 1000, 0 } },
             { "pane-chat", { a, b }, { 1000, 700 } } }) {
        auto result = arrange_panels(desktop, windows, c.window, c.tiles, c.viewport, configured_minimum);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "Invalid panel layout");
    }
    EXPECT_TRUE(windows.requests.empty());
}

TEST_F(PanelCommands, ArrangingWhileBrokenMovesNothing)
{
    open();
    ASSERT_TRUE(arrange_two());
    // Clears what the first arrangement requested, so that only the second call is measured.
    windows.requests.clear();
    ASSERT_TRUE(arrange_two());
    // Arranging again succeeds without moving anything, which keeps the positions the user has
    // given the windows since.
    EXPECT_TRUE(windows.requests.empty());
}

TEST_F(PanelCommands, AFailedBreakIsUndoneAndBothErrorsAreJoinedWhenTheUndoFails)
{
    open();
    // With chat's window gone, the arrangement fails after it has begun, and the undo has
    // something to put back.
    windows.windows.erase("pane-chat");
    auto missing = arrange_two();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "window not found");
    // Title, minimum size and record are all back, although the command itself reported an error.
    EXPECT_EQ(windows.windows["main"].title, "Ampora");
    EXPECT_EQ(windows.windows["main"].min_size, configured_minimum);
    EXPECT_FALSE(desktop.try_is_broken());

    // Arranging lifts the main window's minimum and restoring sets it again, so this one failure
    // hits both the command and its undo. The first error is now boom, so this step comes before
    // the lookup of the missing chat window.
    windows.failing.insert({ "set_min_size", "main" });
    auto both = arrange_two();
    ASSERT_FALSE(both);
    EXPECT_EQ(both.error().message, "boom. Could not restore the workspace: boom");
    // A failed undo leaves the record in place, so the workspace still counts as broken.
    EXPECT_TRUE(desktop.try_is_broken());
}

TEST_F(PanelCommands, CombiningGivesTheMainWindowItsFrameBack)
{
    open();
    // Maximized before the break: arranging must end that state so the window can take its tile,
    // and combining must bring it back.
    windows.windows["main"].maximized = true;
    windows.add("reader-0f8fad5b-d9cb-469f-a165-70867728950e", { 0, 0 }, { 10, 10 });
    ASSERT_TRUE(arrange_two());
    EXPECT_FALSE(windows.windows["main"].maximized);

    // The refusal comes before restore, so the workspace is still broken for the successful call
    // that follows.
    auto refused = combine_panels(desktop, windows, "pane-chat", false, configured_minimum);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Combine from the workspace");

    ASSERT_TRUE(combine_panels(desktop, windows, "main", false, configured_minimum));
    auto& main = windows.windows["main"];
    EXPECT_FALSE(windows.exists("pane-chat"));
    // Without reset_readers only the pane windows go; an open reader survives combining.
    EXPECT_TRUE(windows.exists("reader-0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(main.title, "Ampora");
    // The tile had narrowed this window to 497; 1000 comes from the record made at the break.
    EXPECT_EQ(main.inner.width, 1000u);
    EXPECT_EQ(main.position.x, 100);
    EXPECT_TRUE(main.maximized);
    EXPECT_TRUE(main.focused);
    EXPECT_EQ(main.min_size, configured_minimum);
    EXPECT_FALSE(desktop.try_is_broken());

    // Combining a workspace that is already whole still succeeds, and this time the reader is
    // destroyed as well.
    ASSERT_TRUE(combine_panels(desktop, windows, "main", true, configured_minimum));
    EXPECT_EQ(windows.labels(), std::vector<std::string> { "main" });
}

TEST_F(PanelCommands, ShowFloatingRefusals)
{
    open();
    struct Case {
        std::string_view window;
        std::string_view label;
        std::array<double, 2> size;
        std::optional<std::array<double, 2>> point;
        const char* error;
    };
    // The first six cases fail the argument checks: wrong caller, main as target, a malformed
    // reader label, zero width, a NaN point, and a reader without a point. The last two pass them
    // and fail later, on the missing window and on the missing record.
    for (auto& c : std::vector<Case> {
             { "pane-chat", "pane-chat", { 100, 100 }, std::array<double, 2> { 1, 1 }, "Invalid floating window" },
             { "main", "main", { 100, 100 }, std::array<double, 2> { 1, 1 }, "Invalid floating window" },
             { "main", "reader-nope", { 100, 100 }, std::array<double, 2> { 1, 1 }, "Invalid floating window" },
             { "main", "pane-chat", { 0, 100 }, std::array<double, 2> { 1, 1 }, "Invalid floating window" },
             { "main", "pane-chat", { 100, 100 }, std::array<double, 2> { nan_value, 1 }, "Invalid floating window" },
             { "main", "reader-0f8fad5b-d9cb-469f-a165-70867728950e", { 100, 100 }, std::nullopt,
                 "Invalid floating window" },
             { "main", "pane-canvas", { 100, 100 }, std::array<double, 2> { 1, 1 }, "Window unavailable" },
             { "main", "pane-chat", { 100, 100 }, std::nullopt, "Break the workspace before reopening a panel" } }) {
        auto result = show_floating(desktop, windows, c.window, c.label, "T", c.size, c.point);
        ASSERT_FALSE(result) << c.label;
        EXPECT_EQ(result.error().message, c.error) << c.label;
    }
}

TEST_F(PanelCommands, ShowFloatingAtAPointScalesByZoomAndShowsTheWindow)
{
    open();
    // Two steps up give factor 1.2, so the 400 x 300 asked for below becomes 480 x 360.
    desktop.change_zoom(2);
    ASSERT_TRUE(show_floating(
        desktop, windows, "main", "pane-chat", "Agent", { 400, 300 }, std::array<double, 2> { 600, 400 }));
    auto& chat = windows.windows["pane-chat"];
    EXPECT_EQ(chat.inner.width, 480u);
    EXPECT_EQ(chat.inner.height, 360u);
    // The offset follows the monitor's scale, which is 1 here, but not the zoom: the corner is at
    // 576, not 600 - 28.8.
    EXPECT_EQ(chat.position.x, 600 - 24);
    EXPECT_EQ(chat.position.y, 400 - 12);
    EXPECT_EQ(chat.title, "Agent");
    EXPECT_DOUBLE_EQ(chat.zoom, 1.2);
    EXPECT_TRUE(chat.visible);
    EXPECT_TRUE(chat.focused);
}

TEST_F(PanelCommands, DismissingAVisiblePaneWhileBrokenRemembersItsGeometry)
{
    // Scale 2 makes logical and physical sizes differ, so saving the wrong one would show.
    open(2);
    ASSERT_TRUE(arrange_two());
    auto& chat = windows.windows["pane-chat"];
    // Moves the pane away from its tile, to prove that the position at dismissal is saved and not
    // the arranged one.
    chat.position = { 100, 200 };
    ASSERT_TRUE(dismiss_floating(desktop, windows, "main", "pane-chat"));
    EXPECT_FALSE(windows.exists("pane-chat"));
    {
        // dismiss_floating locks this same mutex, so the block releases it before the next calls.
        std::lock_guard lock(desktop.record_mutex());
        auto& saved = desktop.record()->saved.at("pane-chat");
        EXPECT_EQ(saved.outer_position.x, 100);
        // The tile is 1400 physical pixels high, stored as 1400 / 2 = 700.
        EXPECT_EQ(saved.inner_logical_height, 700);
    }
    // This pane has no window, and dismissing it is still a success.
    EXPECT_TRUE(dismiss_floating(desktop, windows, "main", "pane-visualization"));
    EXPECT_EQ(dismiss_floating(desktop, windows, "main", "main").error().message, "Invalid floating window");
    EXPECT_EQ(dismiss_floating(desktop, windows, "pane-item", "pane-item").error().message, "Invalid floating window");
}

TEST_F(PanelCommands, FocusAndSavedFrames)
{
    open();
    windows.windows["pane-chat"].minimized = true;
    ASSERT_TRUE(focus_panel(windows, "main", "pane-chat"));
    EXPECT_FALSE(windows.windows["pane-chat"].minimized);
    EXPECT_TRUE(windows.windows["pane-chat"].focused);
    // A known label without a window and an unknown label get different messages.
    EXPECT_EQ(focus_panel(windows, "main", "pane-canvas").error().message, "Panel window closed");
    EXPECT_EQ(focus_panel(windows, "main", "other").error().message, "Invalid panel window");

    // This reader label is well formed; it is refused because saved frames apply only to main and
    // pane windows.
    EXPECT_EQ(restore_panel_frame(windows, "main", "reader-0f8fad5b-d9cb-469f-a165-70867728950e", { 0, 0, 10, 10 })
                  .error()
                  .message,
        "Invalid saved window");
    EXPECT_EQ(
        restore_panel_frame(windows, "main", "pane-chat", { 0, 0, 0, 10 }).error().message, "Invalid saved window");
    EXPECT_EQ(
        restore_panel_frame(windows, "main", "pane-canvas", { 0, 0, 10, 10 }).error().message, "Window unavailable");
    windows.windows["pane-chat"].maximized = true;
    windows.requests.clear();
    ASSERT_TRUE(restore_panel_frame(windows, "main", "pane-chat", { 300, 200, 640, 480 }));
    // The maximized window is reported as success without one request to move or resize it.
    EXPECT_TRUE(windows.requests.empty());
    windows.windows["pane-chat"].maximized = false;
    ASSERT_TRUE(restore_panel_frame(windows, "main", "pane-chat", { 300, 200, 640, 480 }));
    // No offset is used for a saved frame, so the corner lands exactly on the saved position.
    EXPECT_EQ(windows.windows["pane-chat"].position.x, 300);
    EXPECT_EQ(windows.windows["pane-chat"].inner.width, 640u);
}

TEST_F(PanelCommands, DropPointFindsTheWindowUnderThePointer)
{
    open();
    windows.windows["pane-chat"].visible = false;
    windows.windows["pane-item"].visible = false;
    // Main inner area: (100, 80) 1000 x 700. Its middle is (600, 430).
    auto over_main = panel_drop_point(windows, "main", { 0.5, 0.5 });
    ASSERT_TRUE(over_main);
    // 100 + 0.5 x 1000 is 600 and 80 + 0.5 x 700 is 430; dividing back by the main window's inner
    // size returns the same fractions.
    EXPECT_EQ(ampora::json::write(*over_main), R"({"x":600.0,"y":430.0,"window":"main","main_fraction":[0.5,0.5]})");

    // Dragged from pane-item (inner area at (1300, 130), 200 x 200) to the same point: a pane window
    // lying over the main window wins over "main", whatever the order.
    auto& chat = windows.windows["pane-chat"];
    chat.visible = true;
    // With its title bar chat covers 500 to 800 across and 300 to 630 down, so (600, 430) lies on
    // both chat and the main window.
    chat.position = { 500, 300 };
    chat.inner = { 300, 300 };
    auto& item = windows.windows["pane-item"];
    item.visible = true;
    item.position = { 1300, 100 };
    item.inner = { 200, 200 };
    // 1300 - 3.5 x 200 is 600 and 130 + 1.5 x 200 is 430.
    auto over_pane = panel_drop_point(windows, "pane-item", { -3.5, 1.5 });
    EXPECT_EQ((*over_pane)["window"], "pane-chat");
    // Dragging the main window itself, it is the answer wherever it is hit.
    EXPECT_EQ((*panel_drop_point(windows, "main", { 0.5, 0.5 }))["window"], "main");

    // Dropped on the dragged window itself.
    EXPECT_EQ((*panel_drop_point(windows, "pane-chat", { 0.1, 0.1 }))["window"], "pane-chat");

    // Outside every window.
    auto outside = panel_drop_point(windows, "main", { 2.0, 0.5 });
    // The point is at x 2100, past the main window's right edge at 1100 and the item window's at
    // 1500.
    EXPECT_TRUE((*outside)["window"].is_null());
    // The fraction is passed on unclamped: (2100 - 100) / 1000.
    EXPECT_DOUBLE_EQ((*outside)["main_fraction"][0].get<double>(), 2.0);

    EXPECT_EQ(panel_drop_point(windows, "main", { nan_value, 0 }).error().message, "Invalid drop coordinates");
    EXPECT_EQ(panel_drop_point(windows, "pane-canvas", { 0, 0 }).error().message, "Drag window closed");
    // The dragged window still exists, but without the main window there is nothing to measure the
    // fraction against.
    windows.windows.erase("main");
    EXPECT_EQ(panel_drop_point(windows, "pane-chat", { 0, 0 }).error().message, "Workspace unavailable");
}

TEST_F(PanelCommands, ZoomIsClampedAndReachesEveryWebView)
{
    open();
    for (int step = 0; step < 12; ++step)
        zoom(desktop, windows, 1);
    // Twelve steps up stop at level 8, factor 1.8; twenty down from there stop at -4, factor 0.6.
    // Each level is worth 0.1.
    EXPECT_EQ(desktop.zoom_level(), 8);
    EXPECT_DOUBLE_EQ(windows.windows["pane-chat"].zoom, 1.8);
    for (int step = 0; step < 20; ++step)
        zoom(desktop, windows, -1);
    EXPECT_EQ(desktop.zoom_level(), -4);
    EXPECT_DOUBLE_EQ(windows.windows["main"].zoom, 0.6);
    windows.failing.insert({ "set_zoom", "main" });
    // A delta of 0 resets the level from -4 to 0. The main window refuses the factor, yet the item
    // window and the desktop both reach 1.0.
    zoom(desktop, windows, 0);
    EXPECT_DOUBLE_EQ(windows.windows["pane-item"].zoom, 1.0);
    EXPECT_DOUBLE_EQ(desktop.zoom_factor(), 1.0);
}

// Where pane and reader windows go: placement within a monitor, on the display under a point, the
// corner a new pane window takes, and reopening a pane while the workspace is broken.
#pragma once

#include "app/panel_windows/desktop.h"
#include "platform/shell/window_system.h"

#include <vector>

namespace quillon_lib::panel_windows {

using ampora::Result;
using ampora::shell::Monitor;
using ampora::shell::PhysicalPosition;
using ampora::shell::WindowSystem;

struct Rect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct Point {
    double x = 0;
    double y = 0;
};

// Nearest whole number, halves away from zero.
int64_t nearest(double value);
// Outer height less inner height, never negative.
Result<int64_t> title_bar_height(WindowSystem& windows, std::string_view label);

// Sizes and moves `label` so that `point` falls `offset` logical pixels right of and below its
// top-left corner; with a monitor, the whole outer frame is kept on it.
Result<void> place_within_monitor(WindowSystem& windows, std::string_view label, const std::optional<Monitor>& monitor,
    LogicalSize size, Point point, Point offset);

// As above on the monitor under `point`, else the reference window's monitor.
Result<void> place_on_display(WindowSystem& windows, std::string_view reference, std::string_view label, Point point,
    LogicalSize size, Point offset);

// The top-left corner for a new pane window of outer size width x height (physical pixels).
PhysicalPosition new_pane_origin(
    std::string_view label, const Rect& area, int64_t width, int64_t height, const std::vector<Rect>& occupied);

// Reopens a pane window while the workspace is broken: where it was dismissed, or at a free corner.
Result<void> place_broken_pane(
    Desktop& desktop, WindowSystem& windows, std::string_view main, std::string_view label, LogicalSize size);

}

// The seven panel commands' checks and effects over the window system, free of argument decoding.
#pragma once

#include "app/panel_windows/workspace.h"
#include "platform/json/json.h"

namespace quillon_lib::panel_windows {

Result<void> arrange_panels(Desktop& desktop, WindowSystem& windows, std::string_view window,
    const std::vector<Tile>& tiles, std::array<double, 2> viewport, const MinimumSize& main_minimum);

Result<void> combine_panels(Desktop& desktop, WindowSystem& windows, std::string_view window, bool reset_readers,
    const MinimumSize& main_minimum);

Result<void> show_floating(Desktop& desktop, WindowSystem& windows, std::string_view window, std::string_view label,
    std::string_view title, std::array<double, 2> size, std::optional<std::array<double, 2>> point);

Result<void> dismiss_floating(Desktop& desktop, WindowSystem& windows, std::string_view window, std::string_view label);

Result<void> focus_panel(WindowSystem& windows, std::string_view window, std::string_view label);

// The wanted outer position (physical) and size (logical) of a window.
struct SavedFrame {
    int32_t x = 0;
    int32_t y = 0;
    double width = 0;
    double height = 0;
};

Result<void> restore_panel_frame(
    WindowSystem& windows, std::string_view window, std::string_view label, const SavedFrame& frame);

// {"x", "y", "window", "main_fraction"}
Result<ampora::json::Value> panel_drop_point(
    WindowSystem& windows, std::string_view origin, std::array<double, 2> fraction);

// Moves the zoom level and applies the factor to every web view; one view's failure spares the others.
void zoom(Desktop& desktop, WindowSystem& windows, int32_t delta);

}

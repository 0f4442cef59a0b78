// Breaking the workspace into tiled pane windows over the main window, and combining it again.
#pragma once

#include "app/panel_windows/placement.h"

#include <vector>

namespace quillon_lib::panel_windows {

// One pane's rectangle in the main page's viewport pixels.
struct Tile {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    Pane pane = Pane::Canvas;
};

// The main window's configured minimum size in logical pixels, if it has one.
using MinimumSize = std::optional<std::pair<double, double>>;

// The pane that stays in the main window: canvas, else chat, deliverables, visualization, item.
Pane main_pane(const std::vector<Tile>& tiles);

// Stores the broken-workspace record (once) and tiles the pane windows over the main window.
Result<void> arrange(Desktop& desktop, WindowSystem& windows, const std::vector<Tile>& tiles, LogicalSize viewport);

// Destroys the pane windows and gives the main window its recorded frame back.
Result<void> restore(Desktop& desktop, WindowSystem& windows, const MinimumSize& main_minimum);

}

// Tiling: the tiles' viewport rectangles become window frames relative to the main window's
// outer position, outer edges meeting the main window's edges and inner edges 3 logical pixels apart.
#include "app/panel_windows/workspace.h"

#include <algorithm>
#include <cmath>

namespace quillon_lib::panel_windows {

namespace {

constexpr std::string_view main_label = "main";

}

Pane main_pane(const std::vector<Tile>& tiles)
{
    for (Pane pane : { Pane::Canvas, Pane::Chat, Pane::Deliverables, Pane::Visualization })
        if (std::ranges::any_of(tiles, [&](const Tile& tile) { return tile.pane == pane; }))
            return pane;
    return Pane::Item;
}

Result<void> arrange(Desktop& desktop, WindowSystem& windows, const std::vector<Tile>& tiles, LogicalSize viewport)
{
    auto origin = TRY(windows.outer_position(main_label));
    auto inner = TRY(windows.inner_size(main_label));
    auto outer = TRY(windows.outer_size(main_label));
    double scale = TRY(windows.scale_factor(main_label));
    double rx = inner.width / viewport.width;
    double ry = inner.height / viewport.height;
    Pane primary = main_pane(tiles);

    double left_bound = tiles.front().x, right_bound = tiles.front().x + tiles.front().width;
    double top_bound = tiles.front().y, bottom_bound = tiles.front().y + tiles.front().height;
    for (auto& tile : tiles) {
        left_bound = std::min(left_bound, tile.x);
        right_bound = std::max(right_bound, tile.x + tile.width);
        top_bound = std::min(top_bound, tile.y);
        bottom_bound = std::max(bottom_bound, tile.y + tile.height);
    }

    {
        std::lock_guard lock(desktop.record_mutex());
        if (desktop.record())
            return {};
        bool maximized = TRY(windows.is_maximized(main_label));
        bool fullscreen = TRY(windows.is_fullscreen(main_label));
        auto title = TRY(windows.title(main_label));
        desktop.record() = Frame { title, origin, inner, {}, maximized, fullscreen };
        if (fullscreen)
            TRY(windows.set_fullscreen(main_label, false));
        if (maximized)
            TRY(windows.unmaximize(main_label));
    }
    TRY(windows.set_min_size(main_label, std::nullopt));

    const double gap = 3 * scale;
    double zoom = desktop.zoom_factor();
    for (auto& tile : tiles) {
        std::string label(tile.pane == primary ? main_label : pane_label(tile.pane));
        if (!windows.exists(label))
            return ampora::fail(std::string(ampora::shell::window_not_found));
        double left = std::abs(tile.x - left_bound) < 1 ? 0 : gap + rx * tile.x;
        double right = std::abs(tile.x + tile.width - right_bound) < 1 ? inner.width : rx * (tile.x + tile.width) - gap;
        double top = std::abs(tile.y - top_bound) < 1 ? 0 : gap + ry * tile.y;
        double bottom
            = std::abs(tile.y + tile.height - bottom_bound) < 1 ? outer.height : ry * (tile.y + tile.height) - gap;
        int64_t title_bar = TRY(title_bar_height(windows, label));
        auto width = std::max<int64_t>(nearest(right - left), 1);
        auto height = std::max<int64_t>(nearest(bottom - top - title_bar), 1);
        TRY(windows.set_physical_size(label, { uint32_t(width), uint32_t(height) }));
        TRY(windows.set_physical_position(
            label, { int32_t(nearest(left) + origin.x), int32_t(nearest(top) + origin.y) }));
        TRY(windows.set_zoom(label, zoom));
        TRY(windows.set_title(label, pane_title(tile.pane)));
        TRY(windows.show(label));
    }
    return {};
}

Result<void> restore(Desktop& desktop, WindowSystem& windows, const MinimumSize& main_minimum)
{
    for (Pane pane : all_panes)
        if (windows.exists(pane_label(pane)))
            TRY(windows.destroy(pane_label(pane)));

    std::lock_guard lock(desktop.record_mutex());
    if (!desktop.record())
        return {};
    const Frame& frame = *desktop.record();
    TRY(windows.set_min_size(main_label, main_minimum));
    TRY(windows.set_physical_size(main_label, frame.inner_size));
    TRY(windows.set_physical_position(main_label, frame.outer_position));
    TRY(windows.set_title(main_label, frame.title));
    if (frame.maximized)
        TRY(windows.maximize(main_label));
    if (frame.fullscreen)
        TRY(windows.set_fullscreen(main_label, true));
    TRY(windows.focus(main_label));
    desktop.record().reset();
    return {};
}

}

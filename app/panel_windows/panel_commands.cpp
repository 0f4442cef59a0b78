// Panel commands: each refuses its own fixed text first, then works through the window system.
#include "app/panel_windows/panel_commands.h"

#include <cmath>
#include <set>

namespace quillon_lib::panel_windows {

namespace {

// Carries out the workspace's panel commands: splitting it into pane windows, joining it again,
// showing, dismissing, focusing and placing single windows, resolving a drop, and zooming.
// Commands that can refuse test their arguments first and return a fixed message before any window
// is changed. After that TRY hands back the first failing window call, so steps already done stay
// done unless the command undoes them. The Desktop carries the state between calls: a record that
// exists while the workspace is broken, read under its mutex, and the zoom level.
constexpr std::string_view main_label = "main";

bool finite(std::array<double, 2> pair) { return std::isfinite(pair[0]) && std::isfinite(pair[1]); }
// Infinity would pass the > 0 tests, so the finite check is what refuses it.
bool positive(std::array<double, 2> pair) { return finite(pair) && pair[0] > 0 && pair[1] > 0; }

bool floating_label(std::string_view label) { return is_panel_label(label) || is_reader_label(label); }

// JSON has no NaN or infinity, so such a number is sent as null.
ampora::json::Value finite_or_null(double value)
{
    return std::isfinite(value) ? ampora::json::Value(value) : ampora::json::Value(nullptr);
}

}

Result<void> arrange_panels(Desktop& desktop, WindowSystem& windows, std::string_view window,
    const std::vector<Tile>& tiles, std::array<double, 2> viewport, const MinimumSize& main_minimum)
{
    std::set<Pane> seen;
    bool valid = window == main_label && tiles.size() >= 2 && tiles.size() <= 5 && positive(viewport);
    // insert reports false for a pane already seen, which refuses two tiles for one pane. Tile x
    // and y need only be finite, so negative origins pass.
    for (auto& tile : tiles)
        valid = valid && seen.insert(tile.pane).second && std::isfinite(tile.x) && std::isfinite(tile.y)
            && positive({ tile.width, tile.height });
    if (!valid)
        return ampora::fail("Invalid panel layout");
    auto arranged = arrange(desktop, windows, tiles, { viewport[0], viewport[1] });
    if (arranged)
        return {};
    // A failed arrange may have changed some windows already, so the workspace is put back before
    // the error is reported. If that fails too, the caller gets both messages joined in one.
    auto restored = restore(desktop, windows, main_minimum);
    if (!restored)
        return ampora::fail(
            arranged.error().message + ". Could not restore the workspace: " + restored.error().message);
    // Even after a clean undo the caller gets the first error, so success means the panels really
    // are arranged.
    return std::unexpected(arranged.error());
}

Result<void> combine_panels(Desktop& desktop, WindowSystem& windows, std::string_view window, bool reset_readers,
    const MinimumSize& main_minimum)
{
    if (window != main_label)
        return ampora::fail("Combine from the workspace");
    if (reset_readers) {
        // A reader that cannot be destroyed ends the command here, before restore, so the
        // workspace is then not combined.
        for (auto& label : windows.labels())
            if (label.starts_with("reader-"))
                TRY(windows.destroy(label));
    }
    return restore(desktop, windows, main_minimum);
}

Result<void> show_floating(Desktop& desktop, WindowSystem& windows, std::string_view window, std::string_view label,
    std::string_view title, std::array<double, 2> size, std::optional<std::array<double, 2>> point)
{
    // Without a point the place comes from the broken workspace's record, which is open to pane
    // windows only, so a reader must bring a point.
    if (window != main_label || !floating_label(label) || !positive(size) || (point && !finite(*point))
        || (!point && !label.starts_with("pane-")))
        return ampora::fail("Invalid floating window");
    if (!windows.exists(label))
        return ampora::fail("Window unavailable");
    double factor = desktop.zoom_factor();
    // The window grows with the zoom so that its content keeps the same room: 400 x 300 at factor
    // 1.2 becomes 480 x 360.
    LogicalSize zoomed { size[0] * factor, size[1] * factor };
    // The offset puts the window's corner 24 logical pixels left of and 12 above the point, so the
    // point falls just inside the window.
    if (point)
        TRY(place_on_display(windows, main_label, label, { (*point)[0], (*point)[1] }, zoomed, { 24, 12 }));
    else
        TRY(place_broken_pane(desktop, windows, main_label, label, zoomed));
    // Showing comes after placement, title and zoom, so a hidden window does not appear half
    // prepared and stays hidden if one of those steps fails.
    TRY(windows.set_title(label, title));
    TRY(windows.set_zoom(label, factor));
    TRY(windows.show(label));
    return windows.focus(label);
}

Result<void> dismiss_floating(Desktop& desktop, WindowSystem& windows, std::string_view window, std::string_view label)
{
    if (window != main_label || !floating_label(label))
        return ampora::fail("Invalid floating window");
    // A window that is already gone counts as dismissed, so repeating the call succeeds.
    if (!windows.exists(label))
        return {};
    if (label.starts_with("pane-")) {
        // Inside the lambda TRY leaves only the lambda. A hidden pane or a failed query therefore
        // skips the saving, and the window is still destroyed below.
        auto geometry = [&]() -> Result<PaneGeometry> {
            if (!TRY(windows.is_visible(label)))
                return ampora::fail("hidden");
            auto position = TRY(windows.outer_position(label));
            auto outer = TRY(windows.outer_size(label));
            auto inner = TRY(windows.inner_size(label));
            double scale = TRY(windows.scale_factor(label));
            // Position and outer size stay physical, while the inner size is divided by the scale:
            // 1400 pixels at scale 2 are kept as 700.
            return PaneGeometry { position, outer, inner.width / scale, inner.height / scale };
        }();
        if (geometry) {
            // The window queries are finished before the mutex is taken, and it is released before
            // destroy. With no record the workspace is whole and the geometry is dropped.
            std::lock_guard lock(desktop.record_mutex());
            if (desktop.record())
                desktop.record()->saved[std::string(label)] = *geometry;
        }
    }
    return windows.destroy(label);
}

Result<void> focus_panel(WindowSystem& windows, std::string_view window, std::string_view label)
{
    if (window != main_label || !(label == main_label || floating_label(label)))
        return ampora::fail("Invalid panel window");
    if (!windows.exists(label))
        return ampora::fail("Panel window closed");
    if (TRY(windows.is_minimized(label)))
        TRY(windows.unminimize(label));
    return windows.focus(label);
}

Result<void> restore_panel_frame(
    WindowSystem& windows, std::string_view window, std::string_view label, const SavedFrame& frame)
{
    // The main window is accepted here, but readers are not.
    if (window != main_label || !(label == main_label || is_panel_label(label))
        || !positive({ frame.width, frame.height }))
        return ampora::fail("Invalid saved window");
    if (!windows.exists(label))
        return ampora::fail("Window unavailable");
    // A fullscreen or maximized window keeps its state; the saved frame is ignored and the call
    // still succeeds.
    if (TRY(windows.is_fullscreen(label)) || TRY(windows.is_maximized(label)))
        return {};
    return place_on_display(
        windows, main_label, label, { double(frame.x), double(frame.y) }, { frame.width, frame.height }, {});
}

Result<ampora::json::Value> panel_drop_point(
    WindowSystem& windows, std::string_view origin, std::array<double, 2> fraction)
{
    if (!finite(fraction))
        return ampora::fail("Invalid drop coordinates");
    if (!windows.exists(origin))
        return ampora::fail("Drag window closed");
    auto dragged_position = TRY(windows.inner_position(origin));
    auto dragged_size = TRY(windows.inner_size(origin));
    // The fraction is relative to the dragged window's inner area and may lie outside 0 to 1: with
    // that area at x 1300 and 200 wide, -3.5 gives 600.
    double dx = dragged_position.x + fraction[0] * dragged_size.width;
    double dy = dragged_position.y + fraction[1] * dragged_size.height;
    if (!windows.exists(main_label))
        return ampora::fail("Workspace unavailable");
    auto main_position = TRY(windows.inner_position(main_label));
    auto main_size = TRY(windows.inner_size(main_label));

    std::optional<std::string> hit;
    for (auto& label : windows.labels()) {
        // A window whose state or frame cannot be read is passed over, so one failing window does
        // not spoil the whole lookup.
        auto visible = windows.is_visible(label);
        if (!visible || !*visible)
            continue;
        auto minimized = windows.is_minimized(label);
        if (minimized && *minimized)
            continue;
        auto position = windows.outer_position(label);
        auto size = windows.outer_size(label);
        if (!position || !size)
            continue;
        double rx = dx - position->x, ry = dy - position->y;
        // The right and bottom edges are excluded, so a point on the border shared by two
        // adjoining windows belongs to one of them.
        if (!(rx >= 0 && rx < size->width && ry >= 0 && ry < size->height))
            continue;
        // The dragged window wins at once wherever the point lies on it, whatever else is there.
        if (label == origin) {
            hit = label;
            break;
        }
        // The main window counts only while nothing else is hit, and a later pane or reader
        // replaces it. Among several others under the point, the last in labels() order is taken.
        if (!(label == main_label && hit))
            hit = label;
    }

    ampora::json::Value reply = ampora::json::Value::object();
    reply["x"] = finite_or_null(dx);
    reply["y"] = finite_or_null(dy);
    reply["window"] = hit ? ampora::json::Value(*hit) : ampora::json::Value(nullptr);
    // The result is not clamped, so a drop beyond the main window gives a value below 0 or above
    // 1. The divisor of at least 1 avoids dividing by zero for an empty inner area.
    reply["main_fraction"] = ampora::json::Value::array({
        finite_or_null((dx - main_position.x) / std::max<double>(main_size.width, 1)),
        finite_or_null((dy - main_position.y) / std::max<double>(main_size.height, 1)),
    });
    return reply;
}

void zoom(Desktop& desktop, WindowSystem& windows, int32_t delta)
{
    // change_zoom limits the level, and a delta of 0 takes it back to factor 1.0.
    double factor = Desktop::factor_for(desktop.change_zoom(delta));
    // One web view that refuses the factor must not keep the others at the old one.
    for (auto& label : windows.labels())
        ampora::discard(windows.set_zoom(label, factor));
}

}

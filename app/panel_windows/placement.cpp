// Window placement on monitors, in physical pixels with logical sizes scaled by the monitor.
#include "app/panel_windows/placement.h"

#include <algorithm>
#include <cmath>

namespace quillon_lib::panel_windows {

// Works out where a pane or reader window goes and how large it is, then applies both through the
// window system. Each route ends in place_within_monitor, which fits the frame to a monitor.
// place_on_display picks the monitor from a point, while place_broken_pane reuses a dismissed
// pane's saved frame or has new_pane_origin choose a spot. Sums are done in 64-bit physical pixels
// and divided by the scale only when the window is set.
int64_t nearest(double value) { return static_cast<int64_t>(std::round(value)); }

Result<int64_t> title_bar_height(WindowSystem& windows, std::string_view label)
{
    auto outer = TRY(windows.outer_size(label));
    auto inner = TRY(windows.inner_size(label));
    // Widening to signed 64 bits before subtracting keeps an inner height above the outer one from
    // wrapping round; it gives a negative number, which becomes 0.
    return std::max<int64_t>(int64_t(outer.height) - int64_t(inner.height), 0);
}

Result<void> place_within_monitor(WindowSystem& windows, std::string_view label, const std::optional<Monitor>& monitor,
    LogicalSize size, Point point, Point offset)
{
    double window_scale = TRY(windows.scale_factor(label));
    // The target monitor's scale wins, because the window may still be on a display with another
    // scale.
    double scale = monitor ? monitor->scale : window_scale;
    int64_t width = std::max<int64_t>(nearest(size.width * scale), 1);
    int64_t height = std::max<int64_t>(nearest(size.height * scale), 1);
    auto x = static_cast<int64_t>(std::trunc(point.x - offset.x * scale));
    auto y = static_cast<int64_t>(std::trunc(point.y - offset.y * scale));
    if (monitor) {
        int64_t title_bar = TRY(title_bar_height(windows, label));
        int64_t mx = monitor->position.x, my = monitor->position.y;
        int64_t mw = monitor->size.width, mh = monitor->size.height;
        // Width and height are cut to the monitor before the position is clamped. On a monitor
        // 1920 wide starting at 0, a window 480 wide may have x from 0 to 1440.
        width = std::max<int64_t>(std::min(width, mw), 1);
        // The size set below is the inner one, so the title bar comes off first: a 1080 monitor
        // with a 30-pixel bar allows 1050.
        height = std::max<int64_t>(std::min(height, std::max<int64_t>(mh - title_bar, 0)), 1);
        x = std::clamp(x, mx, mx + std::max<int64_t>(mw - width, 0));
        // The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp is undefined.
        y = std::clamp(y, my, my + std::max<int64_t>(mh - (height + title_bar), 0));
    }
    TRY(windows.set_logical_size(label, double(width) / scale, double(height) / scale));
    TRY(windows.set_logical_position(label, double(x) / scale, double(y) / scale));
    return {};
}

Result<void> place_on_display(WindowSystem& windows, std::string_view reference, std::string_view label, Point point,
    LogicalSize size, Point offset)
{
    auto under_point = TRY(windows.monitor_from_point(point.x, point.y));
    auto current = TRY(windows.current_monitor(reference));
    // If neither lookup finds a monitor, the window's own scale is used and nothing is clamped.
    return place_within_monitor(windows, label, under_point ? under_point : current, size, point, offset);
}

namespace {

// The number is an index into the corners of new_pane_origin, which run clockwise from the top
// left: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
int preferred_corner(std::string_view label)
{
    if (label == "pane-item")
        return 1;
    if (label == "pane-chat")
        return 2;
    if (label == "pane-deliverables")
        return 3;
    return 0;
}

int64_t overlap(const Rect& a, const Rect& b)
{
    // Separate rectangles give a negative span. It is cut to 0 because two negative spans would
    // multiply to a positive area.
    int64_t width = std::max<int64_t>(std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x), 0);
    int64_t height = std::max<int64_t>(std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y), 0);
    return width * height;
}

}

PhysicalPosition new_pane_origin(
    std::string_view label, const Rect& area, int64_t width, int64_t height, const std::vector<Rect>& occupied)
{
    // When the window is larger than the area the slack is 0, and the candidates fall together at
    // the top or left edge.
    int64_t sx = std::max<int64_t>(area.width - width, 0);
    int64_t sy = std::max<int64_t>(area.height - height, 0);
    int64_t hx = area.x + sx / 2;
    int64_t hy = area.y + sy / 2;
    const std::array<std::pair<int64_t, int64_t>, 4> corners
        = { { { area.x, area.y }, { area.x + sx, area.y }, { area.x + sx, area.y + sy }, { area.x, area.y + sy } } };
    int preferred = preferred_corner(label);
    std::vector<std::pair<int64_t, int64_t>> candidates;
    // Starts at the label's own corner and goes on clockwise: pane-chat tries bottom right, bottom
    // left, top left, top right.
    for (int step = 0; step < 4; ++step)
        candidates.push_back(corners[(preferred + step) % 4]);
    // After the corners come the middles of the top, right, bottom and left edges, and last the
    // centre.
    candidates.insert(
        candidates.end(), { { hx, area.y }, { area.x + sx, hy }, { hx, area.y + sy }, { area.x, hy }, { hx, hy } });

    std::optional<std::pair<int64_t, int64_t>> best;
    int64_t best_covered = 0, best_total = 0;
    for (auto [cx, cy] : candidates) {
        Rect candidate { cx, cy, width, height };
        int64_t covered = 0, total = 0;
        for (auto& rect : occupied) {
            int64_t area_overlap = overlap(candidate, rect);
            // Counts the cases where one of the two windows hides the other completely. This
            // weighs more than any amount of partial overlap.
            if (area_overlap != 0 && (area_overlap == rect.width * rect.height || area_overlap == width * height))
                ++covered;
            total += area_overlap;
        }
        // Only a strictly better candidate replaces the best, so ties go to the earlier one, and
        // with nothing occupied the preferred corner wins.
        if (!best || covered < best_covered || (covered == best_covered && total < best_total)) {
            best = std::pair { cx, cy };
            best_covered = covered;
            best_total = total;
        }
    }
    return { static_cast<int32_t>(best->first), static_cast<int32_t>(best->second) };
}

Result<void> place_broken_pane(
    Desktop& desktop, WindowSystem& windows, std::string_view main, std::string_view label, LogicalSize size)
{
    std::map<std::string, PaneGeometry> saved;
    {
        std::lock_guard lock(desktop.record_mutex());
        if (!desktop.record())
            return ampora::fail("Break the workspace before reopening a panel");
        // The saved frames are copied so that the mutex is free again before the window calls
        // below.
        saved = desktop.record()->saved;
    }

    if (auto found = saved.find(std::string(label)); found != saved.end()) {
        const PaneGeometry& geometry = found->second;
        auto monitors = TRY(windows.monitors());
        for (auto& monitor : monitors) {
            int64_t x = geometry.outer_position.x, y = geometry.outer_position.y;
            // The saved place is reused only if its top-left corner still lies on a connected
            // monitor; otherwise a new spot is chosen below. When reused, the saved size replaces
            // the one asked for.
            if (monitor.position.x <= x && x < int64_t(monitor.position.x) + monitor.size.width
                && monitor.position.y <= y && y < int64_t(monitor.position.y) + monitor.size.height)
                return place_within_monitor(windows, label, monitor,
                    { geometry.inner_logical_width, geometry.inner_logical_height }, { double(x), double(y) }, {});
        }
    }

    auto current = TRY(windows.current_monitor(main));
    auto primary = TRY(windows.primary_monitor());
    std::optional<Monitor> monitor = current ? current : primary;
    if (!monitor)
        return ampora::fail(std::string(ampora::shell::window_not_found));
    int64_t title_bar = TRY(title_bar_height(windows, label));

    std::vector<Rect> occupied;
    for (auto& other : windows.labels()) {
        if (other == label)
            continue;
        bool visible = TRY(windows.is_visible(other));
        bool minimized = TRY(windows.is_minimized(other));
        if (!visible || minimized)
            continue;
        auto position = TRY(windows.outer_position(other));
        auto outer = TRY(windows.outer_size(other));
        occupied.push_back({ position.x, position.y, outer.width, outer.height });
    }
    // Panes dismissed earlier keep their places reserved. Those that still have a window are
    // skipped, as the loop above has dealt with them.
    for (auto& [other, geometry] : saved) {
        if (other != label && !windows.exists(other))
            occupied.push_back({ geometry.outer_position.x, geometry.outer_position.y, geometry.outer_size.width,
                geometry.outer_size.height });
    }

    int64_t mw = monitor->size.width, mh = monitor->size.height;
    // A new pane gets at most half the monitor each way, so four fit in the corners. On 1920 x
    // 1080 at scale 1 with a 30-pixel bar, the inner limit is 960 x 510.
    int64_t width = std::max<int64_t>(std::min(nearest(size.width * monitor->scale), mw / 2), 1);
    int64_t height = std::max<int64_t>(
        std::min(nearest(size.height * monitor->scale), std::max<int64_t>(mh / 2 - title_bar, 0)), 1);
    // Overlaps are judged on outer frames, so the title bar is added back to the height.
    auto corner = new_pane_origin(
        label, { monitor->position.x, monitor->position.y, mw, mh }, width, height + title_bar, occupied);
    // place_within_monitor multiplies by the scale again, so the physical size is divided by it
    // here.
    return place_within_monitor(windows, label, monitor,
        { double(width) / monitor->scale, double(height) / monitor->scale }, { double(corner.x), double(corner.y) },
        {});
}

}

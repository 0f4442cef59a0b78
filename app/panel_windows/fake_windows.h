// A window manager in memory for the workspace tests: windows with frames and title bars on
// monitors of any scale, every request recorded, and any operation made to fail.
#pragma once

#include "platform/shell/window_system.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quillon_lib::panel_windows::fakes {

using namespace ampora::shell;
using ampora::Result;

// Stores the outer position and the inner size. The inner position and outer size are worked out
// from these and the title bar, so they cannot drift apart.
struct FakeWindow {
    PhysicalPosition position; // outer
    PhysicalSize inner { 800, 600 };
    // In physical pixels and not multiplied by the scale. It adds to the height only, as these
    // windows have no side or bottom borders.
    uint32_t title_bar = 0;
    double scale = 1;
    bool visible = true;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    std::string title;
    double zoom = 1;
    // Recorded for tests to inspect; the size setters do not enforce it.
    std::optional<std::pair<double, double>> min_size;
    bool focused = false;
    // What the last logical requests asked for, before the window's own scale applied.
    std::pair<double, double> logical_size;
    std::pair<double, double> logical_position;
};

// Queries go through read and window changes through change, which share the label lookup and the
// injected failures. Tests may also edit the public fields directly, which leaves no entry in the
// request list.
class FakeWindows final : public WindowSystem {
public:
    // A map keeps labels in sorted order, and references to its windows stay valid while others
    // are added or removed.
    std::map<std::string, FakeWindow> windows;
    // The first entry serves as the primary monitor.
    std::vector<Monitor> screens { Monitor { { 0, 0 }, { 1920, 1080 }, 1 } };
    // Operation names ("set_logical_size") that fail with "boom" for the label given, or for any ("*").
    std::set<std::pair<std::string, std::string>> failing;
    // Holds successful changes in call order as operation and label, such as "set_zoom pane-chat".
    // Arguments and queries are not listed.
    std::vector<std::string> requests;

    // Setup for tests, not a recorded request. An existing label is reused: these four values are
    // overwritten and its other fields stay as they were. The returned reference is valid until
    // the window is destroyed.
    FakeWindow& add(const std::string& label, PhysicalPosition position, PhysicalSize inner, uint32_t title_bar = 0,
        double scale = 1)
    {
        auto& window = windows[label];
        window.position = position;
        window.inner = inner;
        window.title_bar = title_bar;
        window.scale = scale;
        return window;
    }

    std::vector<std::string> labels() override
    {
        std::vector<std::string> names;
        for (auto& [label, window] : windows)
            names.push_back(label);
        return names;
    }
    bool exists(std::string_view label) override { return windows.contains(std::string(label)); }

    Result<PhysicalPosition> outer_position(std::string_view label) override
    {
        return read(label, "outer_position", [](FakeWindow& w) { return w.position; });
    }
    Result<PhysicalPosition> inner_position(std::string_view label) override
    {
        return read(label, "inner_position", [](FakeWindow& w) {
            // A window at y 100 with a title bar of 30 has its content at y 130; x is the same for
            // both.
            return PhysicalPosition { w.position.x, w.position.y + int32_t(w.title_bar) };
        });
    }
    Result<PhysicalSize> outer_size(std::string_view label) override
    {
        return read(label, "outer_size", [](FakeWindow& w) {
            return PhysicalSize { w.inner.width, w.inner.height + w.title_bar };
        });
    }
    Result<PhysicalSize> inner_size(std::string_view label) override
    {
        return read(label, "inner_size", [](FakeWindow& w) { return w.inner; });
    }
    Result<double> scale_factor(std::string_view label) override
    {
        return read(label, "scale_factor", [](FakeWindow& w) { return w.scale; });
    }
    Result<bool> is_visible(std::string_view label) override
    {
        return read(label, "is_visible", [](FakeWindow& w) { return w.visible; });
    }
    Result<bool> is_minimized(std::string_view label) override
    {
        return read(label, "is_minimized", [](FakeWindow& w) { return w.minimized; });
    }
    Result<bool> is_maximized(std::string_view label) override
    {
        return read(label, "is_maximized", [](FakeWindow& w) { return w.maximized; });
    }
    Result<bool> is_fullscreen(std::string_view label) override
    {
        return read(label, "is_fullscreen", [](FakeWindow& w) { return w.fullscreen; });
    }
    Result<std::string> title(std::string_view label) override
    {
        return read(label, "title", [](FakeWindow& w) { return w.title; });
    }

    Result<void> set_logical_size(std::string_view label, double width, double height) override
    {
        return change(label, "set_logical_size", [&](FakeWindow& w) {
            // The request sets the inner size. Halves round away from zero: a width of 333 at
            // scale 1.5 is 499.5 and becomes 500.
            w.inner = { uint32_t(std::lround(width * w.scale)), uint32_t(std::lround(height * w.scale)) };
            w.logical_size = { width, height };
        });
    }
    Result<void> set_logical_position(std::string_view label, double x, double y) override
    {
        return change(label, "set_logical_position", [&](FakeWindow& w) {
            // Moves the outer corner, using the window's stored scale and not that of the monitor
            // it lands on.
            w.position = { int32_t(std::lround(x * w.scale)), int32_t(std::lround(y * w.scale)) };
            w.logical_position = { x, y };
        });
    }
    Result<void> set_physical_size(std::string_view label, PhysicalSize size) override
    {
        // The last logical size is left alone, so it still shows what the latest logical request
        // asked for.
        return change(label, "set_physical_size", [&](FakeWindow& w) { w.inner = size; });
    }
    Result<void> set_physical_position(std::string_view label, PhysicalPosition position) override
    {
        return change(label, "set_physical_position", [&](FakeWindow& w) { w.position = position; });
    }
    Result<void> set_min_size(std::string_view label, std::optional<std::pair<double, double>> size) override
    {
        // An empty value removes the minimum. The current size is not adjusted to a new one.
        return change(label, "set_min_size", [&](FakeWindow& w) { w.min_size = size; });
    }
    Result<void> set_title(std::string_view label, std::string_view title) override
    {
        return change(label, "set_title", [&](FakeWindow& w) { w.title = title; });
    }
    Result<void> set_zoom(std::string_view label, double factor) override
    {
        return change(label, "set_zoom", [&](FakeWindow& w) { w.zoom = factor; });
    }
    Result<void> show(std::string_view label) override
    {
        return change(label, "show", [](FakeWindow& w) { w.visible = true; });
    }
    Result<void> focus(std::string_view label) override
    {
        // Other windows keep their flag, so it tells that a window has been given focus, not that
        // it has it now.
        return change(label, "focus", [](FakeWindow& w) { w.focused = true; });
    }
    Result<void> unminimize(std::string_view label) override
    {
        return change(label, "unminimize", [](FakeWindow& w) { w.minimized = false; });
    }
    Result<void> maximize(std::string_view label) override
    {
        // Only the flag changes. Position and size stay, so a test that needs the maximized
        // geometry must set it.
        return change(label, "maximize", [](FakeWindow& w) { w.maximized = true; });
    }
    Result<void> unmaximize(std::string_view label) override
    {
        return change(label, "unmaximize", [](FakeWindow& w) { w.maximized = false; });
    }
    Result<void> set_fullscreen(std::string_view label, bool fullscreen) override
    {
        return change(label, "set_fullscreen", [&](FakeWindow& w) { w.fullscreen = fullscreen; });
    }
    Result<void> destroy(std::string_view label) override
    {
        // An unknown label or an injected failure returns here, before the erase, so the window
        // survives a failed destroy. The erase waits until change has finished with its reference
        // to the window.
        TRY(change(label, "destroy", [](FakeWindow&) {}));
        windows.erase(std::string(label));
        return {};
    }

    Result<std::optional<Monitor>> monitor_from_point(double x, double y) override
    {
        // There is no window label here, so a failure has to be registered under "*".
        TRY(check("monitor_from_point", "*"));
        for (auto& monitor : screens)
            if (x >= monitor.position.x && x < monitor.position.x + double(monitor.size.width)
                && y >= monitor.position.y && y < monitor.position.y + double(monitor.size.height))
                return std::optional<Monitor>(monitor);
        return std::optional<Monitor>();
    }
    // Decided by the window's outer top-left corner alone, not by its centre or largest overlap. A
    // corner outside the screens falls back to the first one. A failure injected into
    // outer_position or monitor_from_point makes this fail too.
    Result<std::optional<Monitor>> current_monitor(std::string_view label) override
    {
        auto position = TRY(outer_position(label));
        auto found = TRY(monitor_from_point(position.x, position.y));
        return found ? found : (screens.empty() ? std::optional<Monitor>() : std::optional<Monitor>(screens.front()));
    }
    Result<std::optional<Monitor>> primary_monitor() override
    {
        return screens.empty() ? std::optional<Monitor>() : std::optional<Monitor>(screens.front());
    }
    Result<std::vector<Monitor>> monitors() override { return screens; }

private:
    // Matches the exact label or the "*" entry, so one entry can fail an operation for the whole
    // set of windows.
    Result<void> check(const std::string& operation, std::string_view label)
    {
        if (failing.contains({ operation, std::string(label) }) || failing.contains({ operation, "*" }))
            return ampora::fail("boom");
        return {};
    }

    // The result type follows from what the given function returns, which lets one helper serve
    // positions, sizes, flags and titles.
    template<typename Read>
    auto read(std::string_view label, const std::string& operation, Read reading)
        -> Result<decltype(reading(std::declval<FakeWindow&>()))>
    {
        // The lookup comes before the injected failure, so an unknown label reports
        // window_not_found even when the operation is set to fail.
        auto found = windows.find(std::string(label));
        if (found == windows.end())
            return ampora::fail(std::string(window_not_found));
        TRY(check(operation, label));
        return reading(found->second);
    }

    // Looks up, checks, records and then applies. The order matters to tests: a request that fails
    // leaves neither an entry in the list nor a changed window.
    template<typename Change>
    Result<void> change(std::string_view label, const std::string& operation, Change changing)
    {
        auto found = windows.find(std::string(label));
        if (found == windows.end())
            return ampora::fail(std::string(window_not_found));
        TRY(check(operation, label));
        requests.push_back(operation + " " + std::string(label));
        changing(found->second);
        return {};
    }
};

}

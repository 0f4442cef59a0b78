// The window operations the workspace logic asks of the shell: geometry in physical pixels,
// monitors, visibility, focus and web-view zoom, each addressed by window label.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::shell {

struct PhysicalPosition {
    int32_t x = 0;
    int32_t y = 0;
};

struct PhysicalSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Monitor {
    PhysicalPosition position;
    PhysicalSize size;
    double scale = 1;
};

// The shell's own text for a label that has no window.
inline constexpr std::string_view window_not_found = "window not found";

// Every call may come from any thread; an implementation runs it on the UI thread and waits.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Labels of the open windows, in no defined order.
    virtual std::vector<std::string> labels() = 0;
    virtual bool exists(std::string_view label) = 0;

    virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
    virtual Result<PhysicalPosition> inner_position(std::string_view label) = 0;
    virtual Result<PhysicalSize> outer_size(std::string_view label) = 0;
    virtual Result<PhysicalSize> inner_size(std::string_view label) = 0;
    virtual Result<double> scale_factor(std::string_view label) = 0;
    virtual Result<bool> is_visible(std::string_view label) = 0;
    virtual Result<bool> is_minimized(std::string_view label) = 0;
    virtual Result<bool> is_maximized(std::string_view label) = 0;
    virtual Result<bool> is_fullscreen(std::string_view label) = 0;
    virtual Result<std::string> title(std::string_view label) = 0;

    // The inner (content) size and the outer position, in logical pixels of the window.
    virtual Result<void> set_logical_size(std::string_view label, double width, double height) = 0;
    virtual Result<void> set_logical_position(std::string_view label, double x, double y) = 0;
    virtual Result<void> set_physical_size(std::string_view label, PhysicalSize size) = 0;
    virtual Result<void> set_physical_position(std::string_view label, PhysicalPosition position) = 0;
    // Logical minimum inner size, or none.
    virtual Result<void> set_min_size(std::string_view label, std::optional<std::pair<double, double>> size) = 0;
    virtual Result<void> set_title(std::string_view label, std::string_view title) = 0;
    virtual Result<void> set_zoom(std::string_view label, double factor) = 0;
    virtual Result<void> show(std::string_view label) = 0;
    virtual Result<void> focus(std::string_view label) = 0;
    virtual Result<void> unminimize(std::string_view label) = 0;
    virtual Result<void> maximize(std::string_view label) = 0;
    virtual Result<void> unmaximize(std::string_view label) = 0;
    virtual Result<void> set_fullscreen(std::string_view label, bool fullscreen) = 0;
    virtual Result<void> destroy(std::string_view label) = 0;

    virtual Result<std::optional<Monitor>> monitor_from_point(double x, double y) = 0;
    virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) = 0;
    virtual Result<std::optional<Monitor>> primary_monitor() = 0;
    virtual Result<std::vector<Monitor>> monitors() = 0;
};

}

// The GTK shell's window operations in physical pixels. GTK speaks logical (application) pixels;
// physical = logical x the window's or monitor's scale. Placement works under X11 (and XWayland);
// a native Wayland session neither reports nor sets window positions.
#include "platform/shell/gtk_shell_impl.h"

#include <cmath>

namespace ampora::shell {

namespace {

// Returned as a bare unexpected value, so one helper can end a Result of any value type.
std::unexpected<Error> missing() { return std::unexpected(Error { std::string(window_not_found) }); }

// The floor of 1 matters to the physical setters, which divide by this value. GTK 3 scales are
// whole numbers, so 1 and 2 occur but 1.5 does not.
int scale_of(GtkWindow* window) { return std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window)), 1); }

// A window has no GdkWindow until it is realized. It then counts as having no state flags, so
// is_minimized and is_fullscreen answer false instead of failing.
GdkWindowState state_of(GtkWindow* window)
{
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    return native ? gdk_window_get_state(native) : GdkWindowState(0);
}

// The outer frame in logical pixels: the window manager's frame when realized, else the request.
GdkRectangle frame_of(GtkWindow* window)
{
    GdkRectangle frame {};
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // The frame extents include the title bar and borders. The fallback below knows nothing of
    // decorations, so before realization outer_size gives the same numbers as inner_size.
    if (native && gtk_widget_get_realized(GTK_WIDGET(window))) {
        gdk_window_get_frame_extents(native, &frame);
        return frame;
    }
    gtk_window_get_position(window, &frame.x, &frame.y);
    gtk_window_get_size(window, &frame.width, &frame.height);
    return frame;
}

// GDK reports the geometry in logical pixels, so position and size are both multiplied by the
// monitor's own scale. A 1920x1080 area at x = 1920 with scale 2 becomes 3840x2160 at x = 3840.
Monitor monitor_value(GdkMonitor* monitor)
{
    GdkRectangle area {};
    gdk_monitor_get_geometry(monitor, &area);
    int scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
    return { { area.x * scale, area.y * scale }, { uint32_t(area.width * scale), uint32_t(area.height * scale) },
        double(scale) };
}

bool contains(const Monitor& monitor, double x, double y)
{
    // The left and top edges belong to the monitor, the right and bottom ones do not, so a point
    // on the border of two adjacent monitors matches one of them. At position 0 and width 1920, x
    // = 1919.5 is inside and x = 1920 is outside. Widening the position to double first keeps a
    // negative position out of mixed signed and unsigned arithmetic.
    return x >= monitor.position.x && x < double(monitor.position.x) + monitor.size.width && y >= monitor.position.y
        && y < double(monitor.position.y) + monitor.size.height;
}

// Runs `body` on the UI thread with the window of `label`, or fails "window not found".
template<typename T, typename Body>
Result<T> with_window(GtkShell::Impl& impl, std::string_view label, Body body,
    std::source_location where = std::source_location::current())
{
    // on_ui returns only after the work has run, which is why capturing `label` and `body` by
    // reference is sound. Passing `where` on makes the thread check name the window operation that
    // was called, since the default argument is evaluated at its call.
    return on_ui(
        impl,
        [&]() -> Result<T> {
            // The lookup runs on the UI thread together with the body, so no other UI work can
            // remove the window between the two. The reference handed to the body must not outlive
            // this call.
            GtkWebWindow* entry = impl.find(label);
            if (!entry)
                return missing();
            return body(*entry);
        },
        where);
}

}

std::vector<std::string> GtkShell::labels()
{
    // The names are copied out, so the caller holds nothing that points into the map. They come in
    // the map's order, sorted by label, not in the order of opening.
    return on_ui(*m_impl, [&] {
        std::vector<std::string> names;
        for (auto& [label, window] : m_impl->windows)
            names.push_back(label);
        return names;
    });
}

bool GtkShell::exists(std::string_view label)
{
    // The answer holds only for the moment of the check. When called from another thread, the
    // window may be gone by the next call, which then fails with the window-not-found error.
    return on_ui(*m_impl, [&] { return m_impl->find(label) != nullptr; });
}

Result<PhysicalPosition> GtkShell::outer_position(std::string_view label)
{
    return with_window<PhysicalPosition>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<PhysicalPosition> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        auto frame = frame_of(window);
        int s = scale_of(window);
        // A frame at 100, 50 on a window with scale 2 is reported as 200, 100.
        return PhysicalPosition { frame.x * s, frame.y * s };
    });
}

Result<PhysicalPosition> GtkShell::inner_position(std::string_view label)
{
    return with_window<PhysicalPosition>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<PhysicalPosition> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        int s = scale_of(window);
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        int x = 0, y = 0;
        // The origin of the GdkWindow is the top left of the content in root coordinates, inside
        // the window manager's frame. Before realization the position comes from the same call as
        // in frame_of, so inner and outer position agree.
        if (native && gtk_widget_get_realized(GTK_WIDGET(window)))
            gdk_window_get_origin(native, &x, &y);
        else
            gtk_window_get_position(window, &x, &y);
        return PhysicalPosition { x * s, y * s };
    });
}

Result<PhysicalSize> GtkShell::outer_size(std::string_view label)
{
    return with_window<PhysicalSize>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<PhysicalSize> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        auto frame = frame_of(window);
        int s = scale_of(window);
        // Clamping comes before the cast, because a negative extent would turn into a huge
        // unsigned number.
        return PhysicalSize { uint32_t(std::max(frame.width, 0) * s), uint32_t(std::max(frame.height, 0) * s) };
    });
}

Result<PhysicalSize> GtkShell::inner_size(std::string_view label)
{
    return with_window<PhysicalSize>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<PhysicalSize> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        int width = 0, height = 0;
        // This size leaves out the window manager's decorations and is the counterpart of
        // gtk_window_resize. 800x600 at scale 2 is reported as 1600x1200, and passing that to
        // set_physical_size asks for 800x600 again.
        gtk_window_get_size(window, &width, &height);
        int s = scale_of(window);
        return PhysicalSize { uint32_t(std::max(width, 0) * s), uint32_t(std::max(height, 0) * s) };
    });
}

Result<double> GtkShell::scale_factor(std::string_view label)
{
    return with_window<double>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<double> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        return double(scale_of(window));
    });
}

Result<bool> GtkShell::is_visible(std::string_view label)
{
    return with_window<bool>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<bool> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // This is the widget's own shown flag, so a minimized or fully covered window still counts
        // as visible.
        return bool(gtk_widget_get_visible(GTK_WIDGET(window)));
    });
}

Result<bool> GtkShell::is_minimized(std::string_view label)
{
    return with_window<bool>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<bool> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // The flag reflects what the window system last reported, so it can lag behind a request
        // such as unminimize.
        return (state_of(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    });
}

Result<bool> GtkShell::is_maximized(std::string_view label)
{
    return with_window<bool>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<bool> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        return bool(gtk_window_is_maximized(window));
    });
}

Result<bool> GtkShell::is_fullscreen(std::string_view label)
{
    return with_window<bool>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<bool> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        return (state_of(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
}

Result<std::string> GtkShell::title(std::string_view label)
{
    return with_window<std::string>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<std::string> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        const char* text = gtk_window_get_title(window);
        // GTK returns null for a window that was never given a title, and a std::string must not
        // be built from null.
        return std::string(text ? text : "");
    });
}

Result<void> GtkShell::set_logical_size(std::string_view label, double width, double height)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // GTK takes whole, positive sizes only: 799.5 is rounded to 800, and 0.3 is rounded to 0
        // and then raised to 1.
        gtk_window_resize(window, std::max(int(std::lround(width)), 1), std::max(int(std::lround(height)), 1));
        return {};
    });
}

Result<void> GtkShell::set_logical_position(std::string_view label, double x, double y)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // Negative coordinates pass unclamped, since a monitor can lie left of or above the
        // origin. With GTK's default gravity the point is the top left of the outer frame, so it
        // pairs with outer_position, not inner_position.
        gtk_window_move(window, int(std::lround(x)), int(std::lround(y)));
        return {};
    });
}

Result<void> GtkShell::set_physical_size(std::string_view label, PhysicalSize size)
{
    // An unknown label ends the call here with the lookup's error. Off the UI thread, reading the
    // scale and resizing are two separate hand-overs, so the second looks the window up again.
    double s = TRY(scale_factor(label));
    // The division is in double and set_logical_size does the rounding. At scale 2 a width of 1601
    // gives 800.5, then 801, which is 1602 physical pixels.
    return set_logical_size(label, size.width / s, size.height / s);
}

Result<void> GtkShell::set_physical_position(std::string_view label, PhysicalPosition position)
{
    double s = TRY(scale_factor(label));
    // Rounding goes away from zero at halves: x = -15 at scale 2 gives -7.5 and then -8.
    return set_logical_position(label, position.x / s, position.y / s);
}

Result<void> GtkShell::set_min_size(std::string_view label, std::optional<std::pair<double, double>> size)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        GdkGeometry hints {};
        // Without a size the minimum becomes 1x1, which replaces any earlier limit. The values are
        // logical pixels and fractions are cut off, so 640.9 gives 640.
        hints.min_width = size ? std::max(int(size->first), 1) : 1;
        hints.min_height = size ? std::max(int(size->second), 1) : 1;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        return {};
    });
}

Result<void> GtkShell::set_title(std::string_view label, std::string_view title)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // A string_view need not end in a null character, so a terminated copy is made for GTK,
        // which keeps its own copy of the title.
        gtk_window_set_title(window, std::string(title).c_str());
        return {};
    });
}

Result<void> GtkShell::set_zoom(std::string_view label, double factor)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // Zoom belongs to the web view, so the page is scaled while the window keeps its size. A
        // factor of 1.0 is the normal size.
        webkit_web_view_set_zoom_level(entry.view, factor);
        return {};
    });
}

Result<void> GtkShell::show(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // Only the window widget itself is shown. Child widgets keep their own visibility.
        gtk_widget_show(GTK_WIDGET(window));
        return {};
    });
}

Result<void> GtkShell::focus(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // Presenting also shows a hidden window and restores a minimized one, beyond asking for
        // the focus.
        gtk_window_present(window);
        return {};
    });
}

Result<void> GtkShell::unminimize(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        gtk_window_deiconify(window);
        return {};
    });
}

Result<void> GtkShell::maximize(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // This is a request to the window manager, so success means that it was made, not that the
        // window is already maximized.
        gtk_window_maximize(window);
        return {};
    });
}

Result<void> GtkShell::unmaximize(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        gtk_window_unmaximize(window);
        return {};
    });
}

Result<void> GtkShell::set_fullscreen(std::string_view label, bool fullscreen)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        if (fullscreen)
            gtk_window_fullscreen(window);
        else
            gtk_window_unfullscreen(window);
        return {};
    });
}

Result<void> GtkShell::destroy(std::string_view label)
{
    return with_window<void>(*m_impl, label, [&](GtkWebWindow& entry) -> Result<void> {
        [[maybe_unused]] GtkWindow* window = entry.window;
        // Destroying a widget directly emits no delete-event, so a handler that keeps windows open
        // on that signal is not asked. Handlers of the destroy signal run inside this call, so
        // neither the entry nor the window is used afterwards.
        gtk_widget_destroy(GTK_WIDGET(window));
        return {};
    });
}

Result<std::vector<Monitor>> GtkShell::monitors()
{
    return on_ui(*m_impl, [&]() -> Result<std::vector<Monitor>> {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return fail("no display");
        // The monitors are converted to plain values here, so no GdkMonitor pointer leaves the UI
        // thread.
        std::vector<Monitor> found;
        for (int index = 0; index < gdk_display_get_n_monitors(display); ++index)
            found.push_back(monitor_value(gdk_display_get_monitor(display, index)));
        return found;
    });
}

Result<std::optional<Monitor>> GtkShell::monitor_from_point(double x, double y)
{
    // The point is in physical pixels, like the values it is compared with. Those are copies, so
    // the search can run on the calling thread.
    auto all = TRY(monitors());
    for (auto& monitor : all)
        if (contains(monitor, x, y))
            return std::optional<Monitor>(monitor);
    // A point outside all monitors is a success with an empty value. Only a failure of monitors()
    // is passed on as an error.
    return std::optional<Monitor>();
}

Result<std::optional<Monitor>> GtkShell::current_monitor(std::string_view label)
{
    return with_window<std::optional<Monitor>>(
        *m_impl, label, [&](GtkWebWindow& entry) -> Result<std::optional<Monitor>> {
            [[maybe_unused]] GtkWindow* window = entry.window;
            GdkDisplay* display = gdk_display_get_default();
            GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
            // For a realized window GDK picks the monitor that holds most of it.
            if (display && native)
                if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, native))
                    return std::optional<Monitor>(monitor_value(monitor));
            // Without a native window, the monitor is looked up by the window's stored position.
            // It stays in logical pixels, as GDK expects.
            int x = 0, y = 0;
            gtk_window_get_position(window, &x, &y);
            if (display)
                if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y))
                    return std::optional<Monitor>(monitor_value(monitor));
            return std::optional<Monitor>();
        });
}

Result<std::optional<Monitor>> GtkShell::primary_monitor()
{
    return on_ui(*m_impl, [&]() -> Result<std::optional<Monitor>> {
        GdkDisplay* display = gdk_display_get_default();
        // A missing display gives an empty value here, whereas monitors() reports it as an error.
        if (!display)
            return std::optional<Monitor>();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // X servers without a primary output (Xvfb) report none: the first monitor stands in.
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        return monitor ? std::optional<Monitor>(monitor_value(monitor)) : std::optional<Monitor>();
    });
}

}

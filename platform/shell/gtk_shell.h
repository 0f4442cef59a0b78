// The windowed shell: GTK 3 windows with WebKitGTK web views on the ampora://localhost/ scheme,
// which serves the embedded assets and takes commands; events reach pages through script calls.
#pragma once

#include "platform/error.h"
#include "platform/shell/invoke.h"
#include "platform/shell/menu.h"
#include "platform/shell/page_link.h"
#include "platform/shell/request_router.h"
#include "platform/shell/window_system.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::shell {

// Called on the UI thread for each command request (the same contract as the loopback server's).
using InvokeHandler = std::function<void(Request)>;

struct GtkShellOptions {
    // Website data (the page's storage) lives here between runs.
    std::string data_folder;
    std::string cache_folder;
    // Lets WebKitWebDriver drive the main web view (tests only).
    bool automation = false;
    std::string product_name;
    std::string version;
    // Each command's body limit and byte arrays; without rules every command gets the default.
    BodyRules bodies;
};

struct WebWindowSpec {
    std::string label;
    std::string url;
    std::string title;
    double width = 800;
    double height = 600;
    double min_width = 0;
    double min_height = 0;
};

// What the pop-up handler answers for a window.open request it accepts.
struct PopupWindow {
    std::string label;
    std::string title;
    // The navigation guard of the new window.
    std::function<bool(std::string_view url)> may_navigate;
};

struct ShellHooks {
    InvokeHandler invoke;
    // Given the requested URL and the main view's URL; nothing denies the request.
    std::function<std::optional<PopupWindow>(std::string_view url, std::string_view main_url)> popup;
    // True keeps the window open.
    std::function<bool(std::string_view label)> close_requested;
    std::function<void(std::string_view label)> destroyed;
    std::function<void(std::string_view id)> menu_chosen;
};

// How the desktop tells the program's windows apart: the application id names the desktop entry and the icon
// and is the Wayland app id and the X11 class instance; the window class is the X11 class, which the desktop
// entry's StartupWMClass names so that the desktop groups the windows under the entry.
struct ToolkitIdentity {
    std::string_view application_id;
    std::string_view window_class;
};

class GtkShell final : public PageLink, public WindowSystem, public Menus {
public:
    // Opens the display (X11 preferred, for window placement) under the program's identity; the first call of the
    // windowed shell.
    [[nodiscard]] static Result<void> initialise_toolkit(const ToolkitIdentity& identity);
    // Needs initialise_toolkit first; call on the thread that will run the loop.
    [[nodiscard]] static Result<std::shared_ptr<GtkShell>> create(GtkShellOptions options);
    ~GtkShell() override;

    // Keeps the invoke handler already set when `hooks` has none.
    void set_hooks(ShellHooks hooks);
    void set_invoke_handler(InvokeHandler handler);
    [[nodiscard]] Result<void> open_main_window(const WebWindowSpec& spec);
    // Builds the main window's menu bar and accelerators from the model.
    void set_menu(const MenuBar& menu);
    // The main view's current address, if there is a main view.
    std::optional<std::string> url_of(std::string_view label);

    // Runs `work` on the UI thread later; safe from any thread.
    void post(std::function<void()> work);
    // Runs the GTK loop until the last window is gone or quit() is called.
    void run();
    void quit();
    // SIGINT and SIGTERM end the loop like the last window closing.
    void quit_on_signals();

    // Menus: a handle to the item with this id in the menu bar, given the text and state.
    Result<std::shared_ptr<MenuItem>> create_item(std::string_view id, std::string_view text, bool enabled) override;

    // PageLink
    void emit(std::optional<std::string_view> window, std::string_view event, const json::Value& payload) override;
    void channel_message(const std::string& page, uint64_t channel, const json::Value& message) override;

    // WindowSystem
    std::vector<std::string> labels() override;
    bool exists(std::string_view label) override;
    Result<PhysicalPosition> outer_position(std::string_view label) override;
    Result<PhysicalPosition> inner_position(std::string_view label) override;
    Result<PhysicalSize> outer_size(std::string_view label) override;
    Result<PhysicalSize> inner_size(std::string_view label) override;
    Result<double> scale_factor(std::string_view label) override;
    Result<bool> is_visible(std::string_view label) override;
    Result<bool> is_minimized(std::string_view label) override;
    Result<bool> is_maximized(std::string_view label) override;
    Result<bool> is_fullscreen(std::string_view label) override;
    Result<std::string> title(std::string_view label) override;
    Result<void> set_logical_size(std::string_view label, double width, double height) override;
    Result<void> set_logical_position(std::string_view label, double x, double y) override;
    Result<void> set_physical_size(std::string_view label, PhysicalSize size) override;
    Result<void> set_physical_position(std::string_view label, PhysicalPosition position) override;
    Result<void> set_min_size(std::string_view label, std::optional<std::pair<double, double>> size) override;
    Result<void> set_title(std::string_view label, std::string_view title) override;
    Result<void> set_zoom(std::string_view label, double factor) override;
    Result<void> show(std::string_view label) override;
    Result<void> focus(std::string_view label) override;
    Result<void> unminimize(std::string_view label) override;
    Result<void> maximize(std::string_view label) override;
    Result<void> unmaximize(std::string_view label) override;
    Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
    Result<void> destroy(std::string_view label) override;
    Result<std::optional<Monitor>> monitor_from_point(double x, double y) override;
    Result<std::optional<Monitor>> current_monitor(std::string_view label) override;
    Result<std::optional<Monitor>> primary_monitor() override;
    Result<std::vector<Monitor>> monitors() override;

    struct Impl;

private:
    explicit GtkShell(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}

// Main window, menu, pop-up handler and window events of the windowed shell.
#include "app/panel_windows/window_setup.h"

#include "app/panel_windows/desktop.h"
#include "app/panel_windows/panel_commands.h"
#include "app/panel_windows/window_rules.h"
#include "app/updates.h"

namespace quillon_lib::panel_windows {

using ampora::shell::MenuBar;
using ampora::shell::MenuEntry;

// Works on its own copy of the bar and returns it. The zoom items go at the end of View, and the
// application items are put at fixed places in the first submenu.
MenuBar workspace_menu(MenuBar menu)
{
    // Both the kind and the text must match, so a plain item called "View" is not mistaken for the
    // menu.
    auto view = std::ranges::find_if(
        menu, [](const MenuEntry& entry) { return entry.kind == MenuEntry::Kind::Submenu && entry.text == "View"; });
    if (view == menu.end()) {
        menu.push_back(MenuEntry::submenu("View"));
        // Adding to the bar may move its entries, so the iterator is taken again instead of
        // reusing the old one.
        view = std::prev(menu.end());
    }
    view->children.push_back(MenuEntry::item("ui-larger", "Zoom In", "CmdOrCtrl+="));
    view->children.push_back(MenuEntry::item("ui-smaller", "Zoom Out", "CmdOrCtrl+-"));
    view->children.push_back(MenuEntry::item("ui-actual", "Actual Size", "CmdOrCtrl+0"));

    if (!menu.empty() && menu.front().kind == MenuEntry::Kind::Submenu) {
        auto& items = menu.front().children;
        // A position past the end becomes the end, so a short menu gets the item appended. The
        // iterator is worked out at each call because an insertion invalidates earlier ones.
        auto at = [&](size_t position) { return items.begin() + std::ptrdiff_t(std::min(position, items.size())); };
        // The later position is filled first so that it still refers to the original list. From
        // About, separator, Quit this gives About, separator, Settings, Quit, and the next
        // insertion puts the update check right after About.
        items.insert(at(2), MenuEntry::item("energy-settings", "Settings…", "CmdOrCtrl+,"));
        items.insert(at(1), MenuEntry::item("check-for-updates", "Check for Updates…"));
    }
    return menu;
}

namespace {

// The result is null when no window system is registered, and the callers here check for that. The
// shared pointer keeps the system alive while they use it.
std::shared_ptr<ampora::shell::WindowSystem> windows_of(ampora::shell::Application& app)
{
    return app.find_state<ampora::shell::WindowSystem>();
}

}

void menu_chosen(ampora::shell::Application& app, std::string_view id, const std::function<void()>& check_for_updates)
{
    auto desktop = app.find_state<Desktop>();
    auto windows = windows_of(app);
    // Both objects are needed before the id is looked at, so without them the update item does
    // nothing either.
    if (!desktop || !windows)
        return;
    if (id == "ui-larger")
        zoom(*desktop, *windows, 1);
    else if (id == "ui-smaller")
        zoom(*desktop, *windows, -1);
    else if (id == "ui-actual")
        zoom(*desktop, *windows, 0);
    else if (id == "energy-settings") {
        // The settings open inside the main window's page, so without that window there is nobody
        // to send the event to.
        if (!windows->exists("main"))
            return;
        // Bringing the window forward is a courtesy; the settings open in it either way.
        ampora::discard(windows->unminimize("main"));
        ampora::discard(windows->focus("main"));
        app.emit_to("main", "ampora-open-settings", nullptr);
    } else if (id == "check-for-updates" && check_for_updates)
        check_for_updates();
}

// Answers true when the page takes over the request and the window must stay, and false when it
// may close. The page then docks the pop-up or combines the panels in response to the event.
bool close_requested(ampora::shell::Application& app, std::string_view label)
{
    auto desktop = app.find_state<Desktop>();
    auto windows = windows_of(app);
    if (!desktop || !windows)
        return false;
    // The UI thread only tries the record lock. Waiting could deadlock, because a task thread may
    // hold it while its own request waits for the UI thread. A busy lock therefore reads as
    // combined.
    Workspace workspace = desktop->try_is_broken() ? Workspace::Broken : Workspace::Combined;
    // An existing pane window still makes the main window combine first when the lock was busy and
    // the state above reads as combined.
    bool pane_open = std::ranges::any_of(all_panes, [&](Pane pane) { return windows->exists(pane_label(pane)); });
    switch (decide_close(label, workspace, pane_open)) {
    case CloseDecision::DockPopup:
        // The event goes to the main page, not to the pop-up, and carries the label so that the
        // page knows which window to dock.
        app.emit_to("main", "dock-popup", std::string(label));
        return true;
    case CloseDecision::CombinePanels:
        app.emit_to("main", "combine-panels", nullptr);
        return true;
    case CloseDecision::Close:
        break;
    }
    return false;
}

void window_destroyed(ampora::shell::Application& app, std::string_view label)
{
    auto windows = windows_of(app);
    // Only the end of the main window takes others with it. The pop-ups destroyed below come back
    // through this function and stop here.
    if (label != "main" || !windows)
        return;
    // Other windows are left alone; only pane and reader labels count as dependents of the main
    // window.
    for (auto& other : windows->labels())
        if (is_panel_label(other) || is_reader_label(other))
            ampora::discard(windows->destroy(other)); // already gone is as good as destroyed
}

ampora::Result<void> setup(
    ampora::shell::Application& app, ampora::shell::GtkShell& shell, std::function<void()> check_for_updates)
{
    // The Desktop is registered before the hooks and the window exist, since the close and menu
    // handlers look it up and do nothing without it.
    app.state().manage(std::make_shared<Desktop>());
    const auto* entry = app.config().window("main");
    if (!entry)
        return ampora::fail("main window configuration");

    ampora::shell::ShellHooks hooks;
    // An empty answer denies the pop-up. An accepted one carries its label, its title and the
    // guard for its later navigation.
    hooks.popup = [](std::string_view url, std::string_view main_url) -> std::optional<ampora::shell::PopupWindow> {
        auto target = popup_target(url, main_url);
        if (!target)
            return std::nullopt;
        return ampora::shell::PopupWindow { target->label, target->title,
            [kind = target->kind, opened_with = std::string(url)](
                std::string_view to) { return navigation_allowed(kind, opened_with, to); } };
    };
    // These hooks hold the application by reference, so it has to outlive the shell's use of them.
    hooks.close_requested = [&app](std::string_view label) { return close_requested(app, label); };
    hooks.destroyed = [&app](std::string_view label) { window_destroyed(app, label); };
    hooks.menu_chosen
        = [&app, check = std::move(check_for_updates)](std::string_view id) { menu_chosen(app, id, check); };
    // The hooks are in place before the main window opens, so its first pop-up or close request
    // already meets these rules.
    shell.set_hooks(std::move(hooks));

    // A failure to open the window ends the setup here, before a menu is set.
    TRY(shell.open_main_window(
        { entry->label, entry->url, entry->title, entry->width, entry->height, entry->min_width, entry->min_height }));
    // The menu is set before the call below, because the item that call needs is added by
    // workspace_menu().
    shell.set_menu(workspace_menu(ampora::shell::default_menu(app.config().product_name)));
    // The update checker keeps a handle to its item to show when a check runs.
    TRY(updates::menu_item(app));
    return {};
}

}

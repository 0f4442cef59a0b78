// The workspace windows' part of the setup step: the Desktop state, the main window from the
// configuration, the application menu with its handler, the pop-up handler and window events.
#pragma once

#include "platform/shell/application.h"
#include "platform/shell/gtk_shell.h"
#include "platform/shell/menu.h"

#include <functional>

namespace quillon_lib::panel_windows {

class Desktop;

// The zoom items appended to "View" (made if missing), "Settings…" and the update item put into
// the application menu when the menu bar's first entry is a submenu.
ampora::shell::MenuBar workspace_menu(ampora::shell::MenuBar menu);

// What the menu handler does with a chosen item, apart from the update check.
void menu_chosen(ampora::shell::Application& app, std::string_view id, const std::function<void()>& check_for_updates);

// Decides a close request and sends the page its event; true keeps the window open.
bool close_requested(ampora::shell::Application& app, std::string_view label);

// The main window's destruction closes every pane and reader window.
void window_destroyed(ampora::shell::Application& app, std::string_view label);

// Registers Desktop, opens "main" with its menu and hooks; fails with the shell's error.
[[nodiscard]] ampora::Result<void> setup(
    ampora::shell::Application& app, ampora::shell::GtkShell& shell, std::function<void()> check_for_updates);

}

// The default application menu; predefined items carry ids the shell acts on itself.
#include "platform/shell/menu.h"

namespace ampora::shell {

// Builds a fresh model and returns it by value, so a caller may alter its copy without affecting a
// later call. For "Ampora" the first submenu is titled "Ampora" and holds "About Ampora" and "Quit
// Ampora".
MenuBar default_menu(std::string_view product_name)
{
    // Copied into an owned string because the labels below are joined with + and the submenu title
    // takes a std::string.
    std::string name(product_name);
    return {
        MenuEntry::submenu(name,
            { MenuEntry::item("shell-about", "About " + name), MenuEntry::separator(),
                MenuEntry::item("shell-quit", "Quit " + name, "CmdOrCtrl+Q") }),
        MenuEntry::submenu("Edit",
            { MenuEntry::item("shell-undo", "Undo", "CmdOrCtrl+Z"),
                MenuEntry::item("shell-redo", "Redo", "CmdOrCtrl+Shift+Z"), MenuEntry::separator(),
                MenuEntry::item("shell-cut", "Cut", "CmdOrCtrl+X"),
                MenuEntry::item("shell-copy", "Copy", "CmdOrCtrl+C"),
                MenuEntry::item("shell-paste", "Paste", "CmdOrCtrl+V"),
                MenuEntry::item("shell-select-all", "Select All", "CmdOrCtrl+A") }),
        MenuEntry::submenu("View", { MenuEntry::item("shell-fullscreen", "Toggle Full Screen", "F11") }),
        MenuEntry::submenu("Window", { MenuEntry::item("shell-minimize", "Minimize", "CmdOrCtrl+M") }),
    };
}

}

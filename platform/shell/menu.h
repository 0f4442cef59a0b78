// The application menu as a plain model that the shell builds native menus from (reporting the
// chosen item's id), and the handles of items the program changes after making them.
#pragma once

#include "platform/error.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::shell {

struct MenuEntry {
    enum class Kind {
        Item,
        Separator,
        Submenu,
    };
    Kind kind = Kind::Item;
    std::string id;
    std::string text;
    // "CmdOrCtrl+=" style; empty for none.
    std::string accelerator;
    bool enabled = true;
    std::vector<MenuEntry> children;

    static MenuEntry item(std::string id, std::string text, std::string accelerator = {})
    {
        return { Kind::Item, std::move(id), std::move(text), std::move(accelerator), true, {} };
    }
    static MenuEntry separator() { return { Kind::Separator, {}, {}, {}, true, {} }; }
    static MenuEntry submenu(std::string text, std::vector<MenuEntry> children = {})
    {
        return { Kind::Submenu, {}, std::move(text), {}, true, std::move(children) };
    }
};

using MenuBar = std::vector<MenuEntry>;

// The shell's default menu: the application menu (About, Quit), Edit, View and Window.
MenuBar default_menu(std::string_view product_name);

class MenuItem {
public:
    virtual ~MenuItem() = default;
    // Both must be called on the UI thread.
    virtual Result<void> set_text(std::string_view text) = 0;
    virtual Result<void> set_enabled(bool enabled) = 0;
};

// What the windowed shell registers to make plain menu items; without windows there is none.
class Menus {
public:
    virtual ~Menus() = default;
    virtual Result<std::shared_ptr<MenuItem>> create_item(std::string_view id, std::string_view text, bool enabled) = 0;
};

}

// The application menu as a plain model: the shell builds native menus from it and reports the
// chosen item's id.
#pragma once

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

}

// Menu items the program changes after making them (the update item's text and enabled state).
#pragma once

#include "platform/error.h"

#include <memory>
#include <string_view>

namespace ampora::shell {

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

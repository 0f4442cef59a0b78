// The UI thread's decisions about windows: which pop-up requests become pane or reader windows,
// which navigations a pop-up window may make, and what a close request does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::panel_windows {

enum class PopupKind {
    Pane,
    Reader,
};

struct PopupTarget {
    PopupKind kind;
    std::string label;
    std::string title;
};

// The window a `window.open` of `url` asks for, or nothing (denied). `main_url` is the main web
// view's current address; the request must have its origin.
std::optional<PopupTarget> popup_target(std::string_view url, std::string_view main_url);

// Whether a pop-up window opened with `opened_with` may navigate to `url`.
bool navigation_allowed(PopupKind kind, std::string_view opened_with, std::string_view url);

enum class CloseDecision {
    Close,
    // Keep the window; the page docks it ("dock-popup" with its label).
    DockPopup,
    // Keep the window; the page combines the workspace first ("combine-panels").
    CombinePanels,
};

enum class Workspace {
    Combined,
    Broken,
};

CloseDecision decide_close(std::string_view label, Workspace workspace, bool pane_window_open);

}

// The shape of the program's fixed description: identity, its one configured window, the update
// settings and what the main window may ask of the shell itself. The built-in values live with the page.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::config {

struct SemanticVersion {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::string pre_release;
    std::string build;
};

[[nodiscard]] Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct WindowEntry {
    std::string label;
    std::string url;
    std::string title;
    double width = 0;
    double height = 0;
    double min_width = 0;
    double min_height = 0;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorated = true;
    bool visible = true;
    bool focus = true;
    bool transparent = false;
    bool fullscreen = false;
    bool always_on_top = false;
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    bool require_signed_version = true;
};

// A shell command the main window may call, written "plugin:<module>|<command>".
struct ShellPermission {
    std::string_view module;
    std::string_view command;
};

struct AppConfig {
    std::string product_name;
    std::string version_text;
    SemanticVersion version;
    std::string identifier;
    std::string package_name;
    std::string description;
    std::vector<WindowEntry> windows;
    UpdaterSettings updater;
    std::vector<std::string> bundle_icons;
    std::vector<std::string> external_programs;
    // Only this window may call the shell's own commands.
    std::string permitted_window;
    std::vector<ShellPermission> permissions;
    std::vector<std::string> open_url_scopes;

    // The first configured window with exactly this label.
    const WindowEntry* window(std::string_view label) const;

    // Whether `window` may call "plugin:<module>|<command>".
    bool permits(std::string_view window, std::string_view module, std::string_view command) const;

    // Whether the shell's open command may open `url` (mailto:, tel:, http:// and https:// only).
    bool may_open_url(std::string_view url) const;

    // The updater settings as the update facility reads them.
    json::Value updater_json() const;
};

}

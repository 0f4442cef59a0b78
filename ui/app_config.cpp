// The built-in application configuration.
#include "ui/app_config.h"

namespace ampora::config {

namespace {

// The shell commands granted to the main window.
constexpr ShellPermission granted[] = {
    { "app", "bundle_type" },
    { "app", "identifier" },
    { "app", "name" },
    { "app", "register_listener" },
    { "app", "remove_listener" },
    { "app", "supports_multiple_windows" },
    { "app", "shell_version" },
    { "app", "version" },
    { "event", "emit" },
    { "event", "emit_to" },
    { "event", "listen" },
    { "event", "unlisten" },
    { "image", "from_bytes" },
    { "image", "from_path" },
    { "image", "new" },
    { "image", "rgba" },
    { "image", "size" },
    { "menu", "append" },
    { "menu", "create_default" },
    { "menu", "get" },
    { "menu", "insert" },
    { "menu", "is_checked" },
    { "menu", "is_enabled" },
    { "menu", "items" },
    { "menu", "new" },
    { "menu", "popup" },
    { "menu", "prepend" },
    { "menu", "remove" },
    { "menu", "remove_at" },
    { "menu", "set_accelerator" },
    { "menu", "set_as_app_menu" },
    { "menu", "set_as_help_menu_for_nsapp" },
    { "menu", "set_as_window_menu" },
    { "menu", "set_as_windows_menu_for_nsapp" },
    { "menu", "set_checked" },
    { "menu", "set_enabled" },
    { "menu", "set_icon" },
    { "menu", "set_text" },
    { "menu", "text" },
    { "opener", "open_url" },
    { "opener", "reveal_item_in_dir" },
    { "path", "basename" },
    { "path", "dirname" },
    { "path", "extname" },
    { "path", "is_absolute" },
    { "path", "join" },
    { "path", "normalize" },
    { "path", "resolve" },
    { "path", "resolve_directory" },
    { "path", "resolve_external_bin" },
    { "resources", "close" },
    { "tray", "get_by_id" },
    { "tray", "new" },
    { "tray", "remove_by_id" },
    { "tray", "set_icon" },
    { "tray", "set_icon_templated" },
    { "tray", "set_icon_with_as_template" },
    { "tray", "set_menu" },
    { "tray", "set_native_icon" },
    { "tray", "set_show_menu_on_left_click" },
    { "tray", "set_show_menu_on_right_click" },
    { "tray", "set_temp_dir_path" },
    { "tray", "set_title" },
    { "tray", "set_tooltip" },
    { "tray", "set_visible" },
    { "tray", "show_menu" },
    { "webview", "get_all_webviews" },
    { "webview", "internal_toggle_devtools" },
    { "webview", "webview_position" },
    { "webview", "webview_size" },
    { "window", "activity_name" },
    { "window", "available_monitors" },
    { "window", "current_monitor" },
    { "window", "cursor_position" },
    { "window", "get_all_windows" },
    { "window", "inner_position" },
    { "window", "inner_size" },
    { "window", "internal_toggle_maximize" },
    { "window", "is_always_on_top" },
    { "window", "is_closable" },
    { "window", "is_decorated" },
    { "window", "is_enabled" },
    { "window", "is_focused" },
    { "window", "is_fullscreen" },
    { "window", "is_maximizable" },
    { "window", "is_maximized" },
    { "window", "is_minimizable" },
    { "window", "is_minimized" },
    { "window", "is_resizable" },
    { "window", "is_visible" },
    { "window", "monitor_from_point" },
    { "window", "outer_position" },
    { "window", "outer_size" },
    { "window", "primary_monitor" },
    { "window", "scale_factor" },
    { "window", "scene_identifier" },
    { "window", "theme" },
    { "window", "title" },
};

}

// Fills a local AppConfig step by step and returns it only at the end, so a caller gets either a
// complete configuration or an error, never a half-filled one. Two steps can stop it early:
// parsing the version and checking the update endpoint.
Result<AppConfig> build_app_config()
{
    AppConfig config;
    config.product_name = "Ampora";
    config.version_text = AMPORA_VERSION;
    // Reads version_text, so that field must be set first. A version that does not parse ends the
    // function here, and TRY passes the error to the caller.
    config.version = TRY(parse_semantic_version(config.version_text));
    config.identifier = "com.tarnell.ampora";
    config.package_name = "ampora";
    config.description = "Morvane country snapshots and local agent chats";

    WindowEntry main;
    // The label is the key by which the window is looked up, and permitted_window below repeats
    // it. Rename both together, or the shell commands are granted to a label that no configured
    // window has.
    main.label = "main";
    main.url = "index.html";
    main.title = "Ampora";
    main.width = 1140;
    main.height = 820;
    // The minimum size has to stay at or below the starting size: 780 of 1140 wide and 540 of 820
    // high.
    main.min_width = 780;
    main.min_height = 540;
    // push_back stores a copy, so a change made to main after this line would not reach the
    // configuration.
    config.windows.push_back(main);

    std::string endpoint = AMPORA_UPDATE_ENDPOINT;
    if (endpoint.rfind("https://", 0) != 0 || endpoint.find('{') != std::string::npos)
        return fail("invalid update endpoint \"" + endpoint + "\": expected an https address without placeholders");
    config.updater.endpoints.push_back(endpoint);
    config.updater.pubkey = AMPORA_UPDATE_PUBKEY;
    // Appears as requireSignedVersion in the JSON written from the updater settings.
    config.updater.require_signed_version = true;

    config.bundle_icons
        = { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" };
    config.external_programs = { "bin/energy-provider" };

    config.permitted_window = "main";
    // Copies the whole table, so a command added to or removed from it needs no change here. A
    // command that is not listed, such as window set_size, is not granted.
    config.permissions.assign(std::begin(granted), std::end(granted));
    // The web patterns include the two slashes, so a bare "https:" does not match. A scheme
    // without a pattern here, such as ftp or file, may not be opened.
    config.open_url_scopes = { "mailto:*", "tel:*", "http://*", "https://*" };
    return config;
}

}

// The desktop file-manager launcher.
#include "library/original_action/folder_opener.h"

#include "platform/process/child.h"

#include <cstdlib>

namespace quillon_lib::library {

namespace {

// What a desktop launcher needs to find the session and its default applications.
const std::vector<std::string_view> desktop_variables = {
    "PATH",
    "HOME",
    "USER",
    "LOGNAME",
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_CTYPE",
    "LC_MESSAGES",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "XDG_RUNTIME_DIR",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "XDG_SESSION_TYPE",
    "XDG_DATA_HOME",
    "XDG_DATA_DIRS",
    "XDG_CONFIG_HOME",
    "XDG_CONFIG_DIRS",
    "XDG_CACHE_HOME",
    "DBUS_SESSION_BUS_ADDRESS",
    "DESKTOP_SESSION",
    "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION",
    "GNOME_DESKTOP_SESSION_ID",
};

}

// Shows a folder or a web page by running the desktop's launcher as a child process. Both openers
// pass their target, a time limit and their own failure wording to run_default_opener, which finds
// a launcher, starts it with a reduced environment and turns its outcome into success or one error
// message.
std::vector<std::string> desktop_environment() { return ampora::process::environment_subset(desktop_variables); }

// Success means that the launcher exited with 0 within the limit. The target is passed as one
// argument of its own, so spaces in a path need no quoting.
ampora::Result<void> run_default_opener(
    const std::string& target, std::chrono::milliseconds limit, const OpenerTexts& texts)
{
    const char* search = std::getenv("PATH");
    std::string search_path = search ? search : "/usr/local/bin:/usr/bin:/bin";
    ampora::process::Launch launch;
    if (auto xdg_open = ampora::process::find_program("xdg-open", search_path)) {
        launch.program = *xdg_open;
        launch.arguments = { target };
    } else if (auto gio = ampora::process::find_program("gio", search_path)) {
        launch.program = *gio;
        // The "--" ends gio's options, so a target that begins with a dash is still taken as a
        // location.
        launch.arguments = { "open", "--", target };
    } else {
        return ampora::fail(std::string(texts.missing));
    }
    launch.environment = desktop_environment();
    auto child = ampora::process::spawn(launch);
    if (!child)
        return ampora::fail(launch.program.filename().string() + ": " + child.error().message);
    auto status = child->wait_for(limit);
    if (!status) {
        // Whole seconds are written as seconds and other limits as milliseconds: 10000 gives "10
        // seconds" and 1500 gives "1500 milliseconds".
        std::string within = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " seconds"
                                                       : std::to_string(limit.count()) + " milliseconds";
        return ampora::fail(std::string(texts.late) + " did not finish within " + within + ".");
    }
    // A launcher killed by a signal has no exit status to read, so WIFEXITED is asked first and
    // such an end counts as a failure.
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        return {};
    // What a launcher prints runs to several lines of its helpers' output, meant for a terminal.
    return ampora::fail(std::string(texts.failed));
}

ampora::Result<void> DesktopFolderOpener::open(const std::filesystem::path& folder)
{
    // The late text is only the subject of a sentence; run_default_opener adds "did not finish
    // within" and the limit.
    static constexpr OpenerTexts texts { .missing = "No file manager launcher was found (xdg-open or gio).",
        .late = "The file manager launcher",
        .failed = "The file manager could not show this folder." };
    return run_default_opener(folder.string(), m_limit, texts);
}

ampora::Result<void> DesktopPageOpener::open(const std::string& address)
{
    static constexpr OpenerTexts texts { .missing = "No launcher for web pages was found (xdg-open or gio).",
        .late = "The browser launcher",
        .failed = "The browser could not open this page." };
    return run_default_opener(address, m_limit, texts);
}

}

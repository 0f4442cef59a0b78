// Handing verified originals to the desktop through child processes, never through a shell.
#include "library/original_action/desktop_launcher.h"

#include "platform/process/child.h"

#include <cstdlib>

namespace quillon_lib::library::original_action {

std::string file_uri(const std::filesystem::path& path)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri;
}

ampora::Result<void> DesktopOriginalLauncher::open(const std::filesystem::path& file)
{
    if (!m_opener.open(file_uri(file)))
        return ampora::fail("No default application could open this document.");
    return {};
}

ampora::Result<void> DesktopOriginalLauncher::reveal(const std::filesystem::path& file)
{
    const char* search = std::getenv("PATH");
    if (auto gdbus = ampora::process::find_program("gdbus", search ? search : "/usr/bin:/bin")) {
        ampora::process::Launch launch;
        launch.program = *gdbus;
        // The URI is percent-encoded, so it holds no quote that could end the list literal.
        launch.arguments = { "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
            "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
            "['" + file_uri(file) + "']", "" };
        launch.environment = desktop_environment();
        auto child = ampora::process::spawn(launch);
        if (child) {
            auto status = child->wait_for(m_limit);
            if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                return {};
        }
    }
    // Without a file manager service the folder that holds the file is shown instead.
    return m_opener.open(file.parent_path());
}

}

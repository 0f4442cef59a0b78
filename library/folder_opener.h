// Showing a project folder in the desktop's default file manager, behind an interface so tests
// can watch what would be opened.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon_lib::library {

// The desktop session's variables from the program's environment, and nothing else (keys in
// particular stay behind), for the launchers it starts.
[[nodiscard]] std::vector<std::string> desktop_environment();

class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    [[nodiscard]] virtual ampora::Result<void> open(const std::filesystem::path& folder) = 0;
};

// Runs xdg-open (or, without it, "gio open") found through PATH, with the desktop session's
// variables only, and waits for it at most `limit`: a launcher that hangs answers an error and is
// left to finish on its own.
class DesktopFolderOpener : public FolderOpener {
public:
    explicit DesktopFolderOpener(std::chrono::milliseconds limit = std::chrono::seconds(10))
        : m_limit(limit)
    {
    }
    [[nodiscard]] ampora::Result<void> open(const std::filesystem::path& folder) override;

private:
    std::chrono::milliseconds m_limit;
};

}

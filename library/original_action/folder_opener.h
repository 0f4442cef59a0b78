// Showing a project folder in the desktop's default file manager, behind an interface so tests
// can watch what would be opened.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library {

// The desktop session's variables from the program's environment, and nothing else (keys in
// particular stay behind), for the launchers it starts.
[[nodiscard]] std::vector<std::string> desktop_environment();

// What the default opener's failures say, in the words of what it was asked to show.
struct OpenerTexts {
    std::string_view missing;
    std::string_view late;
    std::string_view failed;
};

// Runs xdg-open (or, without it, "gio open") found through PATH on `target`, with the desktop
// session's variables only, and waits for it at most `limit`: a launcher that hangs answers an
// error and is left to finish on its own.
[[nodiscard]] ampora::Result<void> run_default_opener(
    const std::string& target, std::chrono::milliseconds limit, const OpenerTexts& texts);

class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    [[nodiscard]] virtual ampora::Result<void> open(const std::filesystem::path& folder) = 0;
};

// The default opener on a folder: the desktop's file manager.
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

// Showing a web page in the person's browser, behind an interface so tests can watch what
// would be opened.
class PageOpener {
public:
    virtual ~PageOpener() = default;
    [[nodiscard]] virtual ampora::Result<void> open(const std::string& address) = 0;
};

// The default opener on a web page, waiting for the launcher at most `limit`.
class DesktopPageOpener : public PageOpener {
public:
    explicit DesktopPageOpener(std::chrono::milliseconds limit = std::chrono::seconds(10))
        : m_limit(limit)
    {
    }
    [[nodiscard]] ampora::Result<void> open(const std::string& address) override;

private:
    std::chrono::milliseconds m_limit;
};

}

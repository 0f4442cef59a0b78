// The managed library state: the open library behind one process-wide mutex, opened on first use.
#pragma once

#include "library/original_action/desktop_launcher.h"
#include "library/original_action/folder_opener.h"
#include "library/store/library.h"

#include <memory>
#include <mutex>
#include <optional>

namespace quillon_lib::library {

class LibraryState {
public:
    explicit LibraryState(std::shared_ptr<FolderOpener> opener = std::make_shared<DesktopFolderOpener>(),
        std::shared_ptr<original_action::OriginalLauncher> launcher
        = std::make_shared<original_action::DesktopOriginalLauncher>())
        : m_opener(std::move(opener))
        , m_launcher(std::move(launcher))
    {
    }

    // How library_open_project shows a project folder.
    FolderOpener& folder_opener() const { return *m_opener; }
    // How library_open_original opens or reveals an original.
    original_action::OriginalLauncher& original_launcher() const { return *m_launcher; }

private:
    friend class Access;

    std::mutex m_mutex;
    // Set when an operation ended abnormally while holding the mutex; never cleared, so no later
    // operation builds on a half-done change in memory.
    bool m_poisoned = false;
    std::optional<store::Library> m_library;
    // Whether the start or the first operation has swept the projects that killed creates of an
    // earlier run left, and whether an operation has taken on sweeping the capture folders.
    bool m_swept = false;
    bool m_captures_swept = false;
    std::shared_ptr<FolderOpener> m_opener;
    std::shared_ptr<original_action::OriginalLauncher> m_launcher;
};

}

// The desktop's way of opening a file (its default application) and of showing it selected in the
// file manager (the FileManager1 D-Bus service, else the folder that holds it).
#pragma once

#include "library/original_action/folder_opener.h"
#include "library/original_action/perform.h"

namespace quillon_lib::library::original_action {

// "file://" and the path with every byte outside the unreserved set and "/" percent-encoded.
[[nodiscard]] std::string file_uri(const std::filesystem::path& path);

class DesktopOriginalLauncher : public OriginalLauncher {
public:
    explicit DesktopOriginalLauncher(std::chrono::milliseconds limit = std::chrono::seconds(10))
        : m_limit(limit)
        , m_opener(limit)
    {
    }
    [[nodiscard]] ampora::Result<void> open(const std::filesystem::path& file) override;
    [[nodiscard]] ampora::Result<void> reveal(const std::filesystem::path& file) override;

private:
    std::chrono::milliseconds m_limit;
    DesktopFolderOpener m_opener;
};

}

// Turning the files of a project's three top folders into library items.
#pragma once

#include "library/files/dir.h"
#include "library/store/project_scan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::library::store {

// Sessions and editable documents are read up to this size.
inline constexpr uint64_t editor_limit = 8'388'608;

// How long the entries of a folder gone as a whole wait for it, from the listing that first found
// it gone; then they leave the index as a deleted file's do.
inline constexpr int away_days = 30;

// The text of a text item in `folder`, the folder that holds it, or the problem reading it gave.
[[nodiscard]] ampora::Result<std::string> read_item_text(
    const files::Dir& folder, const ScannedFile& file, const std::string& item_id);

// Opens the folders that hold the items read, keeping the last one open while the next item
// shares it: the walk lists a folder's files together.
class ItemFolders {
public:
    explicit ItemFolders(const files::Dir& project)
        : m_project(project)
    {
    }

    // The folder holding the project-relative `path`; null when a folder on the way is gone.
    [[nodiscard]] ampora::Result<const files::Dir*> holding(std::string_view path);

private:
    const files::Dir& m_project;
    std::string m_path;
    std::optional<files::Dir> m_open;
};

}

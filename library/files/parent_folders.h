// The folders holding many project paths in turn, as a listing of years of captures meets them: the
// folders above each path's own folder that the paths share are opened once, not once a path.
#pragma once

#include "library/files/dir.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_lib::library::files {

class ParentFolders {
public:
    // Paths in `project`, which outlives this.
    explicit ParentFolders(const Dir& project)
        : m_project(project)
    {
    }

    // As Dir::parent_if_present; the path's own folder is opened anew, the ones above it only when
    // the last path did not pass through them.
    [[nodiscard]] Result<std::optional<Parent>> parent_if_present(std::string_view path);

private:
    const Dir& m_project;
    // The folders above the last path's own folder, outermost first, by name.
    std::vector<std::pair<std::string, Dir>> m_open;
};

}

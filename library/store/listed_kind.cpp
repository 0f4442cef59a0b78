// The kind a walk gives a file by its path: its top folder, visible names all the way, within
// the walk's depth.
#include "library/store/listed_kind.h"

#include "library/files/safe_name.h"
#include "library/store/item_names.h"
#include "library/store/project_scan.h"

#include <algorithm>

namespace quillon_lib::library::store {

std::optional<std::string_view> listed_kind(std::string_view path)
{
    size_t depth = 0;
    for (size_t start = 0; start <= path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        if (!files::visible_name(path.substr(start, end - start)))
            return std::nullopt;
        ++depth;
        start = end + 1;
    }
    if (depth < 2 || depth > folder_depth_limit + 2)
        return std::nullopt;
    std::string_view top = path.substr(0, path.find('/'));
    if (top == "Sources")
        return "source";
    if (top == "Deliverables")
        return "deliverable";
    if (top == "Sessions" && ext(path) == "JSON")
        return "chat";
    return std::nullopt;
}

}

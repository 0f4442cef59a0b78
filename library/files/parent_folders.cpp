// Opening the folders of many project paths in turn.
#include "library/files/parent_folders.h"

namespace quillon_lib::library::files {

Result<std::optional<Parent>> ParentFolders::parent_if_present(std::string_view path)
{
    const std::vector<std::string_view> parts = TRY(project_path_parts(path));
    // Every project path has a top folder and a name in it.
    const size_t above = parts.size() - 2;
    size_t kept = 0;
    while (kept < m_open.size() && kept < above && m_open[kept].first == parts[kept])
        ++kept;
    m_open.erase(m_open.begin() + std::ptrdiff_t(kept), m_open.end());
    for (size_t at = kept; at < above; ++at) {
        auto child = TRY((m_open.empty() ? m_project : m_open.back().second).sub_if_present(parts[at]));
        if (!child)
            return std::optional<Parent>();
        m_open.emplace_back(std::string(parts[at]), std::move(*child));
    }
    auto folder = TRY((m_open.empty() ? m_project : m_open.back().second).sub_if_present(parts[above]));
    if (!folder)
        return std::optional<Parent>();
    return std::optional<Parent>(Parent { std::move(*folder), std::string(parts.back()) });
}

}

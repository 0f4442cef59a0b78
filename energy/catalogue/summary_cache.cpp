// The process's cache of catalogue entries.
#include "energy/catalogue/summary_cache.h"

#include <algorithm>

namespace quillon_lib::library::energy {

std::optional<Fingerprint> stored_fingerprint(
    const files::Dir& project, const std::unordered_map<std::string, std::string>& paths, const std::string& id)
{
    auto path = paths.find(id);
    if (path == paths.end())
        return std::nullopt;
    auto parent = project.parent_if_present(path->second);
    if (!parent || !*parent)
        return std::nullopt;
    auto status = (*parent)->folder.entry_status((*parent)->leaf);
    if (!status || !status->is_regular())
        return std::nullopt;
    return Fingerprint { static_cast<int64_t>(status->device), static_cast<int64_t>(status->inode),
        static_cast<int64_t>(status->size), status->modified.seconds, status->modified.nanoseconds,
        status->changed.seconds, status->changed.nanoseconds };
}

SummaryCache& SummaryCache::shared()
{
    static SummaryCache cache;
    return cache;
}

std::optional<SnapshotEntry> SummaryCache::find(
    const std::string& root, const std::string& id, const Fingerprint& print) const
{
    std::lock_guard lock(m_mutex);
    auto entries = m_roots.find(root);
    if (entries == m_roots.end())
        return std::nullopt;
    auto found = entries->second.find(id);
    if (found == entries->second.end() || found->second.first != print)
        return std::nullopt;
    return found->second.second;
}

void SummaryCache::keep(const std::string& root, const std::string& id, const Fingerprint& print, SnapshotEntry entry)
{
    std::lock_guard lock(m_mutex);
    m_roots[root][id] = { print, std::move(entry) };
}

void SummaryCache::retain(const std::string& root, const std::vector<std::string>& ids)
{
    std::lock_guard lock(m_mutex);
    auto entries = m_roots.find(root);
    if (entries == m_roots.end())
        return;
    std::erase_if(entries->second,
        [&](const auto& kept) { return std::find(ids.begin(), ids.end(), kept.first) == ids.end(); });
}

}

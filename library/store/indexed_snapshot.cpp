// Picked items read from the project indexes alone, each checked against its file, for jobs that
// need a few known items of a large library rather than a walk of every folder.
#include "library/store/enumeration.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/listed_kind.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace quillon_lib::library::store {

namespace {

// The entries whose ids start with one of the prefixes, each once, in id order: looked up by range,
// so picking a few items of a large index never visits the rest.
std::vector<Entries::const_iterator> entries_under(const Index& index, const std::vector<std::string>& prefixes)
{
    std::vector<Entries::const_iterator> found;
    for (const auto& prefix : prefixes) {
        for (auto it = index.entries.lower_bound(prefix); it != index.entries.end() && it->first.starts_with(prefix);
             ++it)
            found.push_back(it);
    }
    auto by_id = [](const auto& a, const auto& b) { return a->first < b->first; };
    std::ranges::sort(found, by_id);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Puts one project's picked items (from `first` on) in the order a walk lists them: depth first,
// the top folders in their fixed order and each folder's names in the order the folder gives
// them. Only folders holding two or more picked names are listed. False when a name is missing.
Result<bool> walk_order(const files::Dir& project, std::vector<SnapshotItem>& items, size_t first,
    const std::unordered_map<std::string, std::string>& paths)
{
    static constexpr std::string_view tops[] = { "Sources", "Sessions", "Deliverables" };
    auto parts = [&](const SnapshotItem& item) {
        std::vector<std::string_view> out;
        std::string_view path = paths.at(item.id);
        for (size_t start = 0; start <= path.size();) {
            size_t end = std::min(path.find('/', start), path.size());
            out.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return out;
    };
    std::map<std::string, std::set<std::string>, std::less<>> children;
    for (size_t i = first; i < items.size(); ++i) {
        auto names = parts(items[i]);
        std::string folder(names[0]);
        for (size_t k = 1; k < names.size(); ++k) {
            children[folder].emplace(names[k]);
            folder += '/';
            folder += names[k];
        }
    }
    std::map<std::string, std::unordered_map<std::string, uint32_t>, std::less<>> positions;
    ItemFolders folders(project);
    for (const auto& [folder, names] : children) {
        if (names.size() < 2)
            continue;
        const files::Dir* listed = TRY(folders.holding(folder + "/-"));
        if (!listed)
            return false;
        auto& place = positions[folder];
        uint32_t at = 0;
        for (const auto& entry : TRY(listed->names()))
            place.emplace(entry.name, at++);
    }
    std::vector<std::pair<std::vector<uint32_t>, size_t>> keyed;
    for (size_t i = first; i < items.size(); ++i) {
        auto names = parts(items[i]);
        std::vector<uint32_t> key { uint32_t(std::ranges::find(tops, names[0]) - std::begin(tops)) };
        std::string folder(names[0]);
        for (size_t k = 1; k < names.size(); ++k) {
            auto listed = positions.find(folder);
            if (listed != positions.end()) {
                auto at = listed->second.find(std::string(names[k]));
                if (at == listed->second.end())
                    return false;
                key.push_back(at->second);
            } else {
                key.push_back(0);
            }
            folder += '/';
            folder += names[k];
        }
        keyed.emplace_back(std::move(key), i);
    }
    std::ranges::sort(keyed);
    std::vector<SnapshotItem> ordered;
    ordered.reserve(keyed.size());
    for (auto& [key, i] : keyed)
        ordered.push_back(std::move(items[i]));
    std::ranges::move(ordered, items.begin() + static_cast<ptrdiff_t>(first));
    return true;
}

}

Result<std::optional<Snapshot>> Library::indexed_snapshot(
    const std::vector<std::string>& prefixes, const std::function<bool(std::string_view)>& picked)
{
    auto projects = TRY(this->projects(IndexUse::Take));
    auto pick = [&]() -> Result<std::optional<Snapshot>> {
        constexpr auto walk_needed = [] { return std::optional<Snapshot>(); };
        Snapshot snapshot;
        snapshot.root = ampora::utf8::lossy(m_root.native());
        std::set<std::string> seen;
        for (const auto& project : projects) {
            const Index& index = project.index();
            // Files being removed are hidden only by a walk that sees their revisions.
            if (!seen.insert(index.id).second || !index.capture_removals.empty() || !index.deliverable_removals.empty())
                return walk_needed();
            snapshot.projects.push_back({ index.color, index.id, project.name() });
            ItemFolders folders(project.folder());
            const auto& shared = m_index_cache.shared_identities(project.name(), project.index_token(), index);
            size_t first = snapshot.items.size();
            for (auto at : entries_under(index, prefixes)) {
                const auto& [stored_id, entry] = *at;
                if (!picked(stored_id))
                    continue;
                std::string id = stored_id.str();
                auto kind = listed_kind(entry.path);
                if (!kind || snapshot.paths.contains(id))
                    return walk_needed();
                auto folder = folders.holding(entry.path);
                if (!folder || !*folder)
                    return walk_needed();
                auto status = (*folder)->entry_status(file_name(entry.path));
                // A file moved, replaced or gone since the index was written: only a walk knows
                // which id it has now.
                // An identity more than one entry has: a walk could give the file either id.
                if (!status || !status->is_regular() || files::identity(*status) != entry.identity
                    || std::ranges::binary_search(shared, entry.identity))
                    return walk_needed();
                SnapshotItem& item = snapshot.items.emplace_back();
                item.kind = *kind;
                item.project = index.id;
                snapshot.paths.emplace(id, entry.path.str());
                snapshot.revisions.emplace(id, files::token(*status));
                if (entry.edit->is_object() && !entry.edit->empty())
                    snapshot.edits.emplace(id, ampora::json::sorted(*entry.edit));
                item.id = std::move(id);
            }
            if (!TRY(walk_order(project.folder(), snapshot.items, first, snapshot.paths)))
                return walk_needed();
        }
        return std::optional(std::move(snapshot));
    };
    auto result = pick();
    for (auto& project : projects)
        std::move(project).return_index();
    return result;
}

}

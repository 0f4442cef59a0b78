// The project that holds an item, found from the indexes and the item's file without a walk, in a
// way that still holds once every file of the library has a new identity.
#include "library/store/enumeration.h"
#include "library/store/item_names.h"
#include "library/store/library.h"
#include "library/store/listed_kind.h"

#include <algorithm>
#include <set>

namespace quillon_lib::library::store {

Result<std::optional<std::string>> Library::indexed_project_of(std::string_view item_id)
{
    auto projects = TRY(this->projects(IndexUse::Take));
    auto find = [&]() -> Result<std::optional<std::string>> {
        constexpr auto walk_needed = [] { return std::optional<std::string>(); };
        std::set<std::string> seen;
        const Project* holder = nullptr;
        for (const auto& project : projects) {
            const Index& index = project.index();
            // Files being removed are hidden only by a walk that sees their revisions.
            if (!seen.insert(index.id).second || !index.capture_removals.empty() || !index.deliverable_removals.empty())
                return walk_needed();
            if (index.entries.contains(item_id)) {
                // Two projects holding the id fail the walk.
                if (holder)
                    return walk_needed();
                holder = &project;
            }
        }
        if (!holder)
            return walk_needed();
        const Index& index = holder->index();
        const Entry& entry = index.entries.find(item_id)->second;
        // An entry kept while its folder was away passes only to the same file come back.
        if (entry.away || !listed_kind(entry.path))
            return walk_needed();
        ItemFolders folders(holder->folder());
        auto folder = folders.holding(entry.path);
        if (!folder || !*folder)
            return walk_needed();
        auto status = (*folder)->entry_status(file_name(entry.path));
        if (!status || !status->is_regular())
            return walk_needed();
        const std::string identity = files::identity(*status);
        if (identity == entry.identity) {
            // An identity more than one entry has: the file may take the other's id.
            const auto& shared = m_index_cache.shared_identities(holder->name(), holder->index_token(), index);
            return std::ranges::binary_search(shared, identity) ? walk_needed() : std::optional(index.id);
        }
        // A new identity: the file at the entry's path takes the entry unless it is another entry's
        // file, moved here, or the entry shares its path with another.
        for (const auto& [id, other] : index.entries) {
            if (other.identity == identity || (&other != &entry && other.path.view() == entry.path.view()))
                return walk_needed();
        }
        return std::optional(index.id);
    };
    auto result = find();
    for (auto& project : projects)
        std::move(project).return_index();
    return result;
}

}

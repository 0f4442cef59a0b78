// Deleting deliverables: every selected file is checked against what the page saw, its entry
// leaves the index together with a removal record, and only then are the files removed.
#include "library/store/library.h"

#include <fcntl.h>
#include <unistd.h>

namespace quillon_lib::library::store {

using ampora::fail;

static constexpr const char* still_pending
    = "Ampora removed the selection from the list. Some files still need deletion. "
      "Check the folder permissions. Ampora will retry when you reopen the library.";

// The selected file must still be the one the page listed: same revision, same file.
static Result<void> check_selected(const Project& project, const std::string& id, const std::string& revision)
{
    auto entry = project.index().entries.find(id);
    if (entry == project.index().entries.end() || !entry->second.path.starts_with("Deliverables/"))
        return fail("Select deliverables from this project.");
    auto parent = TRY(project.folder().parent_if_present(entry->second.path));
    if (!parent)
        return fail("The parent folder no longer exists.", ampora::ErrorKind::NotFound);
    // Removing a name needs write and search permission on its folder, for the effective ids.
    if (::faccessat(parent->folder.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return fail("Ampora cannot delete files in the folder containing " + parent->leaf
            + ". Check its permissions and try again.");
    auto file = TRY(parent->folder.file(parent->leaf));
    if (files::token(file.status()) != revision || files::identity(file.status()) != entry->second.identity)
        return fail("A selected deliverable changed. Refresh the list and try again.", ampora::ErrorKind::Stale);
    return {};
}

Result<Snapshot> Library::delete_deliverables(
    std::string_view project_id, const std::map<std::string, std::string>& revisions)
{
    if (revisions.empty())
        return fail("Select a deliverable to delete.");
    Project project = TRY(this->project(project_id));
    for (const auto& [id, revision] : revisions)
        TRY(check_selected(project, id, revision));

    Index& index = project.index();
    std::vector<ampora::Uuid> stages;
    for (const auto& [id, revision] : revisions) {
        auto entry = index.entries.find(id);
        stages.push_back(ampora::Uuid::v4());
        index.deliverable_removals.push_back({ entry->second.path.str(), revision, stages.back() });
        index.entries.erase(entry);
    }
    // The records are on disk before any file is touched, so a crash from here on is finished by
    // the next open of the project.
    TRY(project.persist());
    TRY(project.finish_deliverable_removals());
    for (const auto& removal : project.index().deliverable_removals) {
        if (std::find(stages.begin(), stages.end(), removal.stage) != stages.end())
            return fail(still_pending);
    }
    return snapshot();
}

}

// Finding the energy project's capture files, from the project indexes or a library snapshot.
#include "energy/catalogue/history/locations.h"

#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/energy_project.h"

#include <algorithm>

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

namespace {

// Lists the captures of one project that are not marked deleted. locations picks the project with
// energy_project and takes the list from its index through indexed, which opens no capture file
// unless asked to verify. When no project qualifies, its folder is missing or a verified file does
// not match, from_snapshot builds the list from the whole library instead.
bool marked_deleted(const json::Value& edit)
{
    if (!edit.is_object())
        return false;
    auto deleted = edit.find("energyDeleted");
    return deleted != edit.end() && deleted->is_boolean() && deleted->get<bool>();
}

bool is_capture_id(std::string_view id) { return id.starts_with(capture_item_prefix); }

// The chat entry decides first, even if an earlier project holds captures. The pointer returned
// points into `projects`, which must outlive it.
const store::Project* energy_project(const std::vector<store::Project>& projects)
{
    auto chat = std::ranges::find_if(projects,
        [](const store::Project& project) { return project.index().entries.contains("disk-item-energy-chat"); });
    if (chat != projects.end())
        return &*chat;
    auto captures = std::ranges::find_if(projects, [](const store::Project& project) {
        return std::ranges::any_of(
            project.index().entries, [](const auto& entry) { return is_capture_id(entry.first); });
    });
    return captures != projects.end() ? &*captures : nullptr;
}

bool same_file(const files::Dir& folder, const CaptureLocation& capture, std::string_view identity)
{
    // A parent or file that cannot be opened counts as a mismatch, not as an error, so the caller
    // turns to the snapshot.
    auto parent = folder.parent_of(capture.path);
    if (!parent)
        return false;
    auto file = parent->folder.file(parent->leaf);
    return file && files::identity(file->status()) == identity;
}

// The captures of the project's index; none when a file no longer matches its entry.
ampora::Result<std::optional<Locations>> indexed(
    const store::Library& library, const store::Project& project, Verify verify)
{
    std::optional<files::Dir> folder = TRY(files::Dir::root(library.root() / project.name(), files::Create::No));
    if (!folder)
        return std::nullopt;
    std::vector<CaptureLocation> captures;
    for (const auto& [id, entry] : project.index().entries) {
        // Deleted entries are dropped before the identity check, so a changed file behind one of
        // them does not discard the index.
        if (!is_capture_id(id) || !entry.path.starts_with("Sources/") || marked_deleted(entry.edit))
            continue;
        CaptureLocation capture { id.str(), entry.path.str() };
        // One mismatch gives up the captures gathered so far, so a partial list is never returned.
        if (verify == Verify::Yes && !same_file(*folder, capture, entry.identity))
            return std::nullopt;
        captures.push_back(std::move(capture));
    }
    // The list may be empty, as for a project with a chat entry and no captures; that is still an
    // answer and does not lead to the snapshot.
    return Locations { library.root(), std::move(*folder), std::move(captures) };
}

// The captures of a whole library snapshot, the energy project found or made first.
ampora::Result<Locations> from_snapshot(store::Library& library)
{
    ProjectLibrary found = TRY(project_library(library));
    files::Dir folder = TRY(project_dir(library, found.project));
    std::vector<CaptureLocation> captures;
    for (const auto& item : found.snapshot.items) {
        if (item.project != found.project || item.kind != "source" || !is_capture_id(item.id))
            continue;
        auto edit = found.snapshot.edits.find(item.id);
        if (edit != found.snapshot.edits.end() && marked_deleted(edit->second))
            continue;
        // An item for which the snapshot holds no path is left out without an error.
        auto path = found.snapshot.paths.find(item.id);
        if (path != found.snapshot.paths.end())
            captures.push_back({ item.id, path->second });
    }
    return Locations { library.root(), std::move(folder), std::move(captures) };
}

}

ampora::Result<Locations> locations(store::Library& library, Verify verify)
{
    std::vector<store::Project> projects = TRY(library.projects());
    // Only an empty result falls through to the snapshot; an error from indexed is returned as it
    // is.
    if (const store::Project* project = energy_project(projects)) {
        if (auto found = TRY(indexed(library, *project, verify)))
            return std::move(*found);
    }
    return from_snapshot(library);
}

}

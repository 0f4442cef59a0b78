// Finding the energy project and its folder.
#include "energy/catalogue/energy_project.h"

#include "energy/catalogue/capture_key.h"

#include <algorithm>
#include <optional>

namespace quillon_lib::library::energy {

namespace {

constexpr std::string_view project_name = "European energy";

std::optional<std::string> found_project(const store::Snapshot& snapshot)
{
    auto chat = std::ranges::find(snapshot.items, chat_item_id, &store::SnapshotItem::id);
    if (chat != snapshot.items.end())
        return chat->project;
    auto capture = std::ranges::find_if(snapshot.items,
        [](const store::SnapshotItem& item) { return std::string_view(item.id).starts_with(capture_item_prefix); });
    if (capture != snapshot.items.end())
        return capture->project;
    auto named = std::ranges::find(snapshot.projects, project_name, &store::ProjectSummary::name);
    if (named != snapshot.projects.end())
        return named->id;
    return std::nullopt;
}

}

ampora::Result<ProjectLibrary> project_library(store::Library& library)
{
    store::Snapshot snapshot = TRY(library.snapshot());
    if (auto project = found_project(snapshot))
        return ProjectLibrary { std::move(*project), std::move(snapshot) };
    snapshot = TRY(library.create(project_name, "green"));
    auto named = std::ranges::find(snapshot.projects, project_name, &store::ProjectSummary::name);
    if (named == snapshot.projects.end())
        return ampora::fail("Energy project unavailable");
    std::string project = named->id;
    return ProjectLibrary { std::move(project), std::move(snapshot) };
}

ampora::Result<std::optional<store::Snapshot>> indexed_captures(
    store::Library& library, std::optional<std::string_view> open_id)
{
    // Opening one capture picks that capture and its countries alone: the cost of an open follows
    // the capture, not how many the library holds.
    std::string countries;
    if (open_id && open_id->starts_with(capture_item_prefix))
        countries = "disk-item-energy-country-" + std::string(open_id->substr(capture_item_prefix.size())) + "-";
    std::vector<std::string> prefixes { std::string(chat_item_id) };
    if (open_id) {
        prefixes.emplace_back(*open_id);
        if (!countries.empty())
            prefixes.push_back(countries);
    } else {
        prefixes.emplace_back(capture_item_prefix);
    }
    auto picked = [&](std::string_view id) {
        if (id == chat_item_id)
            return true;
        if (open_id)
            return id == *open_id || (!countries.empty() && id.starts_with(countries));
        return id.starts_with(capture_item_prefix);
    };
    return library.indexed_snapshot(prefixes, picked);
}

bool bring_indexes_up_to_date(store::Library& library)
{
    // The listing that library_info answers with: the page asks for it next, and finds it kept.
    return library.snapshot_text().has_value();
}

ampora::Result<ProjectLibrary> capture_library(store::Library& library, std::optional<std::string_view> open_id)
{
    auto indexed = TRY(indexed_captures(library, open_id));
    if (!indexed && bring_indexes_up_to_date(library))
        indexed = TRY(indexed_captures(library, open_id));
    if (indexed) {
        if (auto project = found_project(*indexed))
            return ProjectLibrary { std::move(*project), std::move(*indexed) };
    }
    return project_library(library);
}

// The first capture id a project's index holds, projects in the order a walk lists them.
static ampora::Result<std::optional<std::string>> first_indexed_capture(const store::Library& library)
{
    std::optional<std::string> first;
    for (auto& project : TRY(library.projects(store::IndexUse::Take))) {
        const auto& entries = project.index().entries;
        auto at = entries.lower_bound(std::string(capture_item_prefix));
        if (!first && at != entries.end() && at->first.starts_with(capture_item_prefix))
            first = at->first;
        std::move(project).return_index();
    }
    return first;
}

ampora::Result<std::string> energy_project_id(store::Library& library)
{
    // The chat, else the first capture: one file checked, however many captures the project holds,
    // and still when every file's identity is new, as in a restored library. Without either, a
    // walk decides, as one would first find a capture.
    if (auto project = TRY(library.indexed_project_of(chat_item_id)))
        return std::move(*project);
    if (auto capture = TRY(first_indexed_capture(library))) {
        if (auto project = TRY(library.indexed_project_of(*capture)))
            return std::move(*project);
    }
    return TRY(project_library(library)).project;
}

ampora::Result<files::Dir> project_dir(const store::Library& library, std::string_view project)
{
    std::filesystem::path path = TRY(library.project_path(project));
    std::optional<files::Dir> folder = TRY(files::Dir::root(path, files::Create::No));
    if (!folder)
        return ampora::fail("Energy project folder unavailable");
    return std::move(*folder);
}

}

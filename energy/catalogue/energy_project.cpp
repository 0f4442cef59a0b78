// Finding or creating the energy project.
#include "energy/catalogue/energy_project.h"

#include "energy/catalogue/capture_key.h"

namespace quillon_lib::library::energy {

static constexpr std::string_view project_name = "European energy";

static std::optional<std::string> named_project(const store::Snapshot& snapshot)
{
    for (const auto& project : snapshot.projects) {
        if (project.name == project_name)
            return project.id;
    }
    return std::nullopt;
}

static std::optional<std::string> found_project(const store::Snapshot& snapshot)
{
    for (const auto& item : snapshot.items) {
        if (item.id == "disk-item-energy-chat")
            return item.project;
    }
    for (const auto& item : snapshot.items) {
        if (item.id.starts_with(capture_item_prefix))
            return item.project;
    }
    return named_project(snapshot);
}

ampora::Result<std::pair<std::string, store::Snapshot>> project_library(store::Library& library)
{
    store::Snapshot snapshot = TRY(library.snapshot());
    if (auto id = found_project(snapshot))
        return std::pair { std::move(*id), std::move(snapshot) };
    snapshot = TRY(library.create(project_name, "green"));
    if (auto id = named_project(snapshot))
        return std::pair { std::move(*id), std::move(snapshot) };
    return ampora::fail("Energy project unavailable");
}

ampora::Result<files::Dir> project_dir(const store::Library& library, std::string_view project_id)
{
    auto path = TRY(library.project_path(project_id));
    auto folder = TRY(files::Dir::root(path, files::Create::No));
    if (!folder)
        return ampora::fail("Energy project folder unavailable", ampora::ErrorKind::NotFound);
    return std::move(*folder);
}

}

// Listing the program's data folders and choosing one to open.
#include "library/settings_folders.h"

namespace quillon_lib::library::settings_folders {

using ampora::json::Value;

// Lists the program's data folders, noting for each whether it exists, and picks one to open from
// such a list. workspace_folders extends the list of project_folders, and a missing folder stays
// listed with exists set to false. openable does not look at the disk again, so its answer is as
// old as the list it is given. The JSON id is found by the enum's position, so folder_id_names has
// to keep the order of FolderId.
Value Folder::to_json() const
{
    Value value = Value::object();
    value["id"] = std::string(folder_id_names[static_cast<size_t>(id)]);
    value["path"] = path.string();
    value["exists"] = exists;
    return value;
}

bool folder_exists(const std::filesystem::path& path)
{
    auto folder = files::Dir::root(path, files::Create::No);
    // An error and an empty result both count as not existing.
    return folder && folder->has_value();
}

static Folder folder(FolderId id, std::filesystem::path path)
{
    // Has to run before the path is moved into the result.
    bool exists = folder_exists(path);
    return Folder { id, std::move(path), exists };
}

Result<std::vector<Folder>> project_folders(store::Library& library, const std::optional<std::string>& project_id)
{
    std::vector<Folder> folders { folder(FolderId::Library, library.root()) };
    if (project_id) {
        // An unknown project fails the whole call rather than returning the library alone.
        auto project = TRY(library.project_path(*project_id));
        folders.push_back(folder(FolderId::Project, project));
        folders.push_back(folder(FolderId::Snapshots, project / "Sources" / "Captures"));
        folders.push_back(folder(FolderId::Deliverables, project / "Deliverables"));
        folders.push_back(folder(FolderId::Sessions, project / "Sessions"));
    }
    return folders;
}

Result<std::vector<Folder>> workspace_folders(
    store::Library& library, const std::optional<std::string>& project_id, const AppFolders& app)
{
    auto folders = TRY(project_folders(library, project_id));
    folders.push_back(folder(FolderId::AppData, app.app_data));
    folders.push_back(folder(FolderId::Settings, app.settings));
    folders.push_back(folder(FolderId::Cache, app.cache));
    return folders;
}

Result<std::filesystem::path> openable(const std::vector<Folder>& folders, FolderId id)
{
    for (const auto& folder : folders) {
        if (folder.id == id && folder.exists)
            return folder.path;
    }
    return ampora::fail("The folder is unavailable.");
}

}

// Removing unpublished projects and day-index temporaries that killed writes left.
#include "library/store/abandoned_temporaries.h"

#include "library/files/safe_name.h"
#include "library/files/temporary_sweep.h"
#include "platform/uuid/uuid.h"

#include <algorithm>

namespace quillon_lib::library::store {

namespace {

constexpr std::string_view new_project_prefix = ".new-project-";
// A project skeleton is a few folders deep; anything deeper was not made by a create.
constexpr int skeleton_depth = 8;

bool new_project_name(std::string_view name)
{
    return name.starts_with(new_project_prefix) && ampora::Uuid::parse(name.substr(new_project_prefix.size()));
}

// Removes a folder's entries, never following a link, then the folder; true once it is gone.
bool remove_tree(const files::Dir& parent, const std::string& name, int depth)
{
    if (depth > skeleton_depth)
        return false;
    auto folder = parent.sub(name);
    if (!folder)
        return false;
    auto entries = folder->names();
    if (!entries)
        return false;
    for (const auto& entry : *entries) {
        if (entry.kind == files::EntryKind::Folder)
            remove_tree(*folder, entry.name, depth + 1);
        else
            ampora::discard(folder->remove(entry.name));
    }
    return parent.remove_empty_dir(name).has_value();
}

bool holds_atomic_temporary(const files::FolderNames& names)
{
    return std::ranges::any_of(names.entries(), [](const files::ListedName& entry) {
        return entry.kind == files::EntryKind::File && files::atomic_temporary_name(entry.name);
    });
}

// Thousands of capture folders are looked at on every start and almost none holds a temporary:
// each is listed once into kept room, and locked and swept only when it shows one.
void sweep_captures(const files::Dir& project, files::FolderNames& keys, files::FolderNames& names)
{
    auto sources = project.sub_if_present("Sources");
    if (!sources || !*sources)
        return;
    auto captures = (*sources)->sub_if_present("Captures");
    if (!captures || !*captures || !(*captures)->read_names(keys))
        return;
    for (const files::ListedName& key : keys.entries()) {
        if (key.kind != files::EntryKind::Folder || !files::safe_name(key.name))
            continue;
        auto folder = (*captures)->listed_sub(key);
        if (folder && *folder && (*folder)->read_names(names))
            sweep_capture_folder(**folder, names);
    }
}

}

void sweep_unpublished_projects(const files::Dir& root)
{
    auto entries = root.names();
    if (!entries)
        return;
    bool removed = false;
    for (const auto& entry : *entries) {
        if (entry.kind == files::EntryKind::Folder && new_project_name(entry.name))
            removed |= remove_tree(root, entry.name, 0);
    }
    if (removed)
        ampora::discard(root.sync());
}

void sweep_capture_temporaries(const files::Dir& root)
{
    auto entries = root.names();
    if (!entries)
        return;
    files::FolderNames keys;
    files::FolderNames names;
    for (const auto& entry : *entries) {
        if (entry.kind != files::EntryKind::Folder || !files::visible_name(entry.name))
            continue;
        if (auto project = root.sub(entry.name))
            sweep_captures(*project, keys, names);
    }
}

void sweep_capture_folder(const files::Dir& folder, const files::FolderNames& names)
{
    if (holds_atomic_temporary(names))
        files::sweep_unlocked_temporaries(folder);
}

void remove_unpublished_project(const files::Dir& root, const std::string& name)
{
    if (remove_tree(root, name, 0))
        ampora::discard(root.sync());
}

}

// What killed writes left outside the folders a project's first open already sweeps: projects never published
// and day-index temporaries beside stored captures.
#pragma once

#include "library/files/dir.h"

namespace quillon_lib::library::store {

// The caller of each holds the library root's lock, under which every project is created, so no
// project being made is seen. Whatever cannot be removed stays: it is only clutter.
// Removes the ".new-project-<uuid>" folders of the library root.
void sweep_unpublished_projects(const files::Dir& root);
// Removes the ".write-<uuid>" temporaries of every project's capture folders, reading each. A day
// index is written under an exclusive flock on its capture's folder, from its temporary to its
// rename, so a capture folder whose lock another running copy holds is left as it is.
void sweep_capture_temporaries(const files::Dir& root);
// The same for one capture folder whose names were just read, as a walk reads them anyway.
void sweep_capture_folder(const files::Dir& folder, const files::FolderNames& names);

// Removes the ".new-project-<uuid>" folder a create that failed left, as far as it can.
void remove_unpublished_project(const files::Dir& root, const std::string& name);

}

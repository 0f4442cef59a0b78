// What killed writes left outside the folders a project's first open already sweeps: projects never published
// and day-index temporaries beside stored captures.
#pragma once

#include "library/files/dir.h"

namespace quillon_lib::library::store {

// Removes the ".new-project-<uuid>" folders of the library root and the ".write-<uuid>"
// temporaries of every project's capture folders. The caller holds the library root's lock, under
// which every project is created, so no project being made is seen. A day index is written under
// an exclusive flock on its capture's folder, from its temporary to its rename, so a capture folder
// whose lock another running copy holds is left as it is. Whatever cannot be removed stays: it is only clutter.
void sweep_abandoned_temporaries(const files::Dir& root);

// Removes the ".new-project-<uuid>" folder a create that failed left, as far as it can.
void remove_unpublished_project(const files::Dir& root, const std::string& name);

}

// Removing the temporaries killed writes left in one folder whose writers hold its lock.
#pragma once

#include "library/files/dir.h"

namespace quillon_lib::library::files {

// Removes every ".write-<uuid>" file of `folder` while this process can take the folder's
// exclusive flock without waiting. Every write there holds that lock from its temporary to its
// rename, in any running copy, so a temporary seen under it is no write's; a folder another copy
// holds is left as it is. A temporary that cannot be removed stays: it is only clutter.
void sweep_unlocked_temporaries(const Dir& folder);

}

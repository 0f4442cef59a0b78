// The workspace the page opens as it loads, chosen from the energy project's index rather than from
// a snapshot of the whole library.
#pragma once

#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/workspace.h"

namespace quillon_lib::library::energy {

// The workspace `workspace_in_project` gives without a fresh capture. The capture is chosen by id
// from the energy project's index, and only the captures the choice reads (the built-in one, the
// chosen one and, when newer ones are archived, the newest) are picked and checked against their
// files. The whole library is listed only when the indexes may not say what it holds, or when the
// built-in capture is still to be stored.
[[nodiscard]] ampora::Result<Workspace> library_workspace(store::Library& library, const DayIndexer& index_days);

}

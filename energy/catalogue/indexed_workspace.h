// The workspace the page opens as it loads, chosen from the energy project's index rather than from
// a snapshot of the whole library.
#pragma once

#include "energy/catalogue/stored_capture.h"
#include "energy/catalogue/workspace.h"

namespace quillon_lib::library::energy {

// The workspace `workspace_in_project` gives without a fresh capture. The capture is chosen by id
// from the energy project's index, and only the captures the choice reads (the built-in one, the
// chosen one and, when newer ones are archived, the newest) are picked and checked against their
// files. When the indexes may not say what the library holds, the library is listed as
// library_info lists it (the listing kept for the next one) and the indexes choose again; a whole
// snapshot is taken only when they still cannot say.
[[nodiscard]] ampora::Result<Workspace> library_workspace(store::Library& library, const DayIndexer& index_days);

// What `workspace_in_project` gives for a fresh capture newer than every stored latest one, or a
// dated one: the capture stored (`fresh` moved from) and opened, with only the project's index and
// the new capture's files read. None, `fresh` untouched, when the project is gone, the capture is
// not the newest or the indexes may not say what the library holds; a whole snapshot decides then.
[[nodiscard]] ampora::Result<std::optional<Workspace>> fresh_from_index(store::Library& library,
    std::string_view project_id, energy_snapshot::EnergySnapshot& fresh, const DayIndexer& index_days);

}

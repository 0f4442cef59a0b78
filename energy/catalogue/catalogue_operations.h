// The catalogue operations the energy commands and the agent's snapshot tools both run: each one
// library job under the access wrapper. Blocking.
#pragma once

#include "energy/catalogue/catalogue.h"
#include "energy/catalogue/workspace.h"
#include "platform/shell/application.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::library::energy {

// Keeps the catalogue's summaries in the program's cache folder too, when it has one.
void keep_summaries(const ampora::shell::Application& app);

// The catalogue rows of every capture of the energy project, newest first.
[[nodiscard]] ampora::Result<std::vector<SnapshotEntry>> list_energy_snapshots(ampora::shell::Application& app);

// The stored capture with that item id, opened.
[[nodiscard]] ampora::Result<Workspace> open_energy_snapshot(ampora::shell::Application& app, std::string_view id);
[[nodiscard]] ampora::Result<Workspace> open_capture(store::Library& library, std::string_view id);

// Sets or clears the archived mark of those captures and answers the rows after the change.
[[nodiscard]] ampora::Result<std::vector<SnapshotEntry>> set_energy_snapshots_archived(
    ampora::shell::Application& app, const std::vector<std::string>& ids, bool archived);

}

// The engine's one operation: filter the workspace's items and group them into a two-level tree.
#pragma once

#include "engine/records.h"

#include <vector>

namespace quillon_engine {

// Searches the sample workspace's items, then the query's own local items, with the query's edits
// laid over them. Groups, branches and ids come in the order they were first met, except that a
// tree grouped by project over open projects follows the order of `open_projects`. Never fails.
[[nodiscard]] std::vector<Group> query(Query request);

}

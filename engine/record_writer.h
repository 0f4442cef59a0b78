// Writing the engine's records as JSON, with their fixed member orders.
#pragma once

#include "engine/records.h"
#include "platform/json/json.h"

#include <vector>

namespace quillon_engine {

// A source always carries `extent` and `classification`, null when they hold nothing; a chat
// carries only the item's own members and `kind`.
[[nodiscard]] ampora::json::Value write_item(const Item& item);
[[nodiscard]] ampora::json::Value write_project(const Project& project);
[[nodiscard]] ampora::json::Value write_citation(const Citation& citation);
[[nodiscard]] ampora::json::Value write_catalog(const Catalog& catalog);
// The tree a query answers: [{key, branches: [{key, ids}]}].
[[nodiscard]] ampora::json::Value write_groups(const std::vector<Group>& groups);

}

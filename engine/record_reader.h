// Reading the engine's records from their JSON form.
#pragma once

#include "engine/records.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <string_view>

namespace quillon_engine {

// Each reader yields the whole record or the JSON reader's one error text ("missing field `title`",
// "invalid type: integer `5`, expected a string", "unknown variant `note`, expected one of ...").
[[nodiscard]] ampora::Result<Item> read_item(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Axis> read_axis(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Patch> read_patch(const ampora::json::Value& value);
// From an object, or from an array holding the ten members in declaration order.
[[nodiscard]] ampora::Result<Query> read_query(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Catalog> read_catalog(const ampora::json::Value& value);

// A whole catalogue from its JSON text; a member given twice in one object is refused.
[[nodiscard]] ampora::Result<Catalog> read_catalog_text(std::string_view text);

// The texts that name the axes in JSON: "project", "kind", "status", "category".
std::string_view axis_text(Axis axis);

}

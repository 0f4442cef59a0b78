// The kind a walk gives a file by its project-relative path alone.
#pragma once

#include <optional>
#include <string_view>

namespace quillon_lib::library::store {

// "source", "deliverable" or "chat"; none for a path no walk lists.
[[nodiscard]] std::optional<std::string_view> listed_kind(std::string_view path);

}

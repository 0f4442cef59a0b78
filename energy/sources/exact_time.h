// Instants read from a record's RFC 3339 members.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "platform/json/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::supplemental {

// The instant of a record's RFC 3339 text member (any offset); none when missing, not text or not RFC 3339.
[[nodiscard]] std::optional<UtcTime> instant_member(const ampora::json::Value& record, std::string_view key);

}

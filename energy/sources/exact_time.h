// Instants written with as few fraction digits as show them exactly: none, 3, 6 or 9.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "platform/json/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::supplemental {

// "2026-01-15T10:20:30Z", "...:30.120Z", "...:30.000001Z"; `offset` takes the place of "Z" (as "+00:00").
[[nodiscard]] std::string exact_rfc3339(std::chrono::system_clock::time_point moment, std::string_view offset = "Z");

// The instant of a record's RFC 3339 text member (any offset); none when missing, not text or not RFC 3339.
[[nodiscard]] std::optional<UtcTime> instant_member(const ampora::json::Value& record, std::string_view key);

}

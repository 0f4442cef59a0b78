// Small records every capture makes: an unavailable feed's result and the capture time.
#pragma once

#include "energy/records/snapshot.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

// An unavailable feed with this outcome and detail, nothing else.
[[nodiscard]] FeedResult unavailable_feed(std::string_view key, FeedOutcome outcome, std::string detail);

// The current UTC time as `capturedAt` holds it: RFC 3339 with nine fractional digits and "Z".
[[nodiscard]] std::string captured_now();

}

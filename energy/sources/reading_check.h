// A worker's readings held against the source table before a capture keeps them: each names a place its feed
// lists and the feed's unit, so that no capture is stored that the page's check of the same table refuses.
#pragma once

#include "energy/records/supplemental_reading.h"
#include "platform/error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

// What about the reading the table does not allow for the feed `feed`, as a sentence, or nothing.
[[nodiscard]] std::optional<std::string> reading_mismatch(std::string_view feed, const Reading& reading);

// The worker's answer for `feed` (`name` is its source's name) as it is, unless it holds readings a capture
// would keep and one of them disagrees with the table: then that disagreement is the feed's error.
[[nodiscard]] ampora::Result<std::vector<Reading>> checked_answer(
    std::string_view feed, std::string_view name, ampora::Result<std::vector<Reading>> answer);

}

// GIE's own answer (AGSI+ or ALSI+) read into a gas feed: the countries below its "EU" and "NE"
// entries, all of one gas day.
#pragma once

#include "energy/services/feeds.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <string_view>

namespace quillon_lib::energy_snapshot::dated {

// Fails when "data" is not a list, when a country has no text code, when the countries' gas days
// differ, are not days or are later than `requested_day`, or when no country is left. The texts
// are never shown: a failed direct answer falls back to the data proxy.
[[nodiscard]] ampora::Result<GasFeed> read_gie_tree(
    const ampora::json::Value& document, std::string_view requested_day);

}

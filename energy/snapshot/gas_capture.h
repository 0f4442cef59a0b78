// The gas storage or LNG feed of a requested day: straight from GIE when the person has a key,
// from the data proxy otherwise or when GIE's answer cannot be used.
#pragma once

#include "energy/records/dated.h"
#include "energy/records/snapshot.h"
#include "energy/services/feeds.h"
#include "energy/snapshot/adders.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::dated {

// The largest direct answer taken, in bytes.
inline constexpr size_t gie_answer_limit = 16 * 1024 * 1024;

inline constexpr std::string_view direct_gie_label = "Direct GIE API";
inline constexpr std::string_view dated_proxy_label = "Morvane dated API";
inline constexpr std::string_view proxy_instead_of_gie_label = "Morvane dated API (direct GIE request unavailable)";

struct GasCapture {
    GasFeed feed;
    EnergySource source;
    // Where the feed came from, for the feed result's detail.
    std::string label;
};

// A ready feed, or why there is none. Blocks on at most one curl child and one proxy request.
[[nodiscard]] std::expected<GasCapture, FeedNote> fetch_gas(std::string_view requested_day, GasKind kind);

// The trial every gas feed passes before it is used: a real day no later than the one asked, not
// sample data, and at least one figure of `key` when added to an empty table. None when it passes.
[[nodiscard]] std::optional<FeedNote> validated_gas(
    std::string_view requested_day, GasKind kind, std::string_view key, const GasFeed& feed);

// "<GIE base>/api?date=<day>&size=300"
[[nodiscard]] std::string direct_gie_address(GasKind kind, std::string_view day);

}

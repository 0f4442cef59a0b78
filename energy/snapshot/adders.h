// Turning one proxy feed into country figures and notes of a capture's country table.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/services/feeds.h"
#include "platform/error.h"

#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot {

enum class GasKind { Storage, Lng };

// Each adder changes the table row by row and stops at the first fault, so callers apply it to a
// copy and drop the copy when it fails.
[[nodiscard]] ampora::Result<void> add_gas(CountryTable& table, const GasFeed& feed, GasKind kind);
// add_gas after emptying the feed's figures no reading can take (a fill outside 0 to 100 %, a negative stock or
// flow), so that neither the countries nor a market board built from the feed get them; a sentence for each.
[[nodiscard]] ampora::Result<std::vector<std::string>> add_possible_gas(
    CountryTable& table, GasFeed& feed, GasKind kind);
[[nodiscard]] ampora::Result<void> add_electricity(CountryTable& table, const ElectricityFeed& feed);
[[nodiscard]] ampora::Result<void> add_prices(CountryTable& table, const PriceFeed& feed);

}

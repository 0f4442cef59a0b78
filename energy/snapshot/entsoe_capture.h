// The companion's answer for one requested day read straight from ENTSO-E: every part optional.
#pragma once

#include "energy/services/feeds.h"
#include "energy/sources/generation_board.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::dated {

struct EntsoeCapture {
    std::optional<ElectricityFeed> electricity;
    std::optional<PriceFeed> prices;
    // For the person, added to the feeds it concerns.
    std::optional<std::string> warning;
    // The daily boards of the week that ends with the day.
    std::optional<std::vector<generation::Board>> boards;
    // The market board's direct input, as it came; never null.
    std::optional<ampora::json::Value> marketBoard;
};

// One JSON object: a missing member and null are both absent, other members are skipped, a
// member given twice or a part that does not read refuses the whole answer.
[[nodiscard]] ampora::Result<EntsoeCapture> read_entsoe_capture(std::string_view text);

// Only a warning: what every failure of the direct run becomes.
[[nodiscard]] EntsoeCapture entsoe_warning(std::string text);

}

// The market board of one UTC day, assembled from the program's eight-member input object.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"

#include <chrono>
#include <string_view>

namespace ampora::companion {

// The largest input read; the program sends two boards, two price and two gas documents.
inline constexpr size_t market_board_input_cap = 64 * 1024 * 1024;

// Input boards ("direct", "published") are version-1 electricity boards of the day (not sample data):
// zones with 24-hour series `loadMw`, `generationMw` by fuel group, `generationByTypeMw` and
// `hourlyPriceEur` (with `priceCurrency` "EUR"), or only `dailyGenerationByTypeMw`; borders with
// `forwardMw` and `reverseMw`. Per zone the board with more hourly load and generation readings is used,
// the direct one on a tie; the mode is "stored-zones" when any zone used a board.
// Anything but the eight members in their order is refused with one sentence.
[[nodiscard]] Result<json::Value> market_board(std::string_view input, std::chrono::system_clock::time_point now);

}

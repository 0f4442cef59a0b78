// What a capture says about a market board: whether it is worth keeping, which unavailable feeds
// it stands in for, and how many of its zone and border cells are filled.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/json/json.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::dated {

// Upgrades the unavailable "prices" and "electricity" results the board has data for, and answers
// whether the board holds anything at all (zone, border or country values).
[[nodiscard]] bool include_board_coverage(std::vector<FeedResult>& results, const ampora::json::Value& board);

struct GridCoverage {
    FeedStatus status = FeedStatus::Unavailable;
    std::string text;
};

// The filled share of the board's zone and border cells.
[[nodiscard]] GridCoverage grid_coverage(const ampora::json::Value& board);

struct CellCount {
    int32_t filled = 0;
    int32_t cells = 0;
    bool partial = false;
};

// The cells `cell_keys` of every element of the board's list `list_key`.
[[nodiscard]] CellCount count_cells(
    const ampora::json::Value& board, std::string_view list_key, std::span<const std::string_view> cell_keys);

}

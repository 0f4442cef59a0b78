// What the latest capture keeps of its market board, and whether any real source gave it data.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/snapshot/neighbours.h"
#include "energy/sources/board_inputs.h"
#include "platform/json/json.h"
#include "platform/time/utc.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot {

struct BoardChoice {
    std::optional<std::string> day;
    std::optional<ampora::json::Value> board;

    friend bool operator==(const BoardChoice&, const BoardChoice&) = default;
};

// Today with its published board when that already reports an hour, else yesterday when its board
// does (fetched now), else the latest reported day with no board yet.
[[nodiscard]] BoardChoice choose_board_day(Neighbours& neighbours, ampora::utc::Day today,
    const std::optional<std::string>& latest_day, board::Fetched today_board);

enum class DayState { Complete, Incomplete };

// The board when it holds anything, with a "marketBoard" result saying so; it may also upgrade the
// unavailable "prices" and "electricity" results it stands in for.
[[nodiscard]] std::optional<ampora::json::Value> latest_board(
    std::vector<FeedResult>& feed_results, ampora::json::Value board, DayState day);

// Some non-sample source left a figure in a country, or a weekly generation total.
[[nodiscard]] bool has_latest_observations(
    const std::vector<Country>& countries, const std::vector<EnergySource>& sources);

}

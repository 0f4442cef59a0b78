// A country's observed daily load read from hourly boards, the electricity feed's completeness
// count, and the note for a day that has not ended.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/sources/board_inputs.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <optional>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::dated {

struct ObservedLoad {
    int complete_hours = 0;
    double gwh = 0;

    friend bool operator==(const ObservedLoad&, const ObservedLoad&) = default;
};

// The sum over the UTC hours of `day` that every national zone of `country_code` reports, in GWh;
// none for a shared zone, a board of another day or sample data, or a zone of the wrong shape.
[[nodiscard]] std::optional<ObservedLoad> observed_load(
    const ampora::json::Value& board, std::string_view country_code, std::string_view day);

// Gives each country without a national demand the day's load from the direct or the accepted
// published board (the one with more complete hours, the direct one on a tie), and tells the
// electricity feed. Fails only when its electricity source cannot be made.
[[nodiscard]] ampora::Result<void> attach_observed_load(std::vector<Country>& countries,
    std::vector<FeedResult>& feed_results, std::vector<EnergySource>& sources, const board::BoardInputs& inputs);

// Appends how many reporting countries have a complete national daily demand; a shortfall makes
// the feed partial.
void describe_daily_demand(const std::vector<Country>& countries, FeedResult& electricity);

// Says first that the day's totals are still to come.
void describe_incomplete_day(FeedResult& electricity);

}

// The seven UTC days of national generation that end with a capture's day, each country's coverage
// and weekly total, and the week's source.
#pragma once

#include "energy/hourly/hourly_route.h"
#include "energy/records/snapshot.h"
#include "energy/sources/generation_board.h"
#include "platform/error.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::generation {

// Zone code to the production types its zone is expected to report.
using ExpectedTypes = std::map<std::string, std::set<std::string>, std::less<>>;

struct Week {
    EnergySource source;
    std::string source_name;
    int days_with_readings = 0;
    int countries_with_totals = 0;
    bool end_day_has_readings = false;
    bool end_day_failed = false;
};

// One day's board: a board, no board (another day or sample data), or a failure.
using DayLoad = ampora::Result<std::optional<Board>>;
using DayLoader = std::function<DayLoad(std::string_view day)>;

// One country's day from one board.
[[nodiscard]] GenerationDay daily_total(
    std::string_view code, std::string_view day, const Board* board, const ExpectedTypes& expected);

// The ENTSO-E page the direct boards stand for: ENTSOE_WEB_BASE as the program started (default
// https://transparency.entsoe.eu) and the generation page's path.
[[nodiscard]] std::string entsoe_generation_page();

// Builds the week with `loader` fetching the days the direct boards leave short. The countries
// change only on success, after every day worker has ended.
[[nodiscard]] ampora::Result<Week> attach_week_with(std::vector<Country>& countries, std::string_view day,
    const std::optional<std::vector<Board>>& direct, const DayLoader& loader);

// The same, loading the days from the data proxy; the held published board stands for the last
// day, and each downloaded board of its day goes to the hourly store through `record`.
[[nodiscard]] ampora::Result<Week> attach_week(std::vector<Country>& countries, std::string_view day,
    const std::optional<std::vector<Board>>& direct, const ampora::json::Value* published,
    const energy_hourly::Record& record);

}

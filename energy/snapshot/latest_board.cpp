// The latest capture's board and its test for any observation at all.
#include "energy/snapshot/latest_board.h"

#include "energy/snapshot/board_coverage.h"

#include <algorithm>

namespace quillon_lib::energy_snapshot {

BoardChoice choose_board_day(Neighbours& neighbours, ampora::utc::Day today,
    const std::optional<std::string>& latest_day, board::Fetched today_board)
{
    if (!today_board)
        return { latest_day, std::nullopt };
    std::string today_text = ampora::utc::format_day(today);
    if (neighbours.has_reported_hour(*today_board, today_text))
        return { std::move(today_text), std::move(*today_board) };
    std::string yesterday = ampora::utc::format_day(today - std::chrono::days { 1 });
    auto yesterday_board = board::fetch_published_board(yesterday);
    if (yesterday_board && neighbours.has_reported_hour(*yesterday_board, yesterday))
        return { std::move(yesterday), std::move(*yesterday_board) };
    return { latest_day, std::nullopt };
}

std::optional<ampora::json::Value> latest_board(
    std::vector<FeedResult>& feed_results, ampora::json::Value board, DayState day)
{
    if (!dated::include_board_coverage(feed_results, board))
        return std::nullopt;
    FeedResult result { .outcome = FeedOutcome::Reported,
        .key = "marketBoard",
        .status = FeedStatus::Partial,
        .detail = "Includes reported board readings. Each reading retains its source and period." };
    if (day == DayState::Incomplete)
        result.detail += " The UTC day is not complete. Daily totals appear after the day ends.";
    if (auto board_day = board.find("day"); board_day != board.end() && board_day->is_string())
        result.reportedDate = board_day->get<std::string>();
    feed_results.push_back(std::move(result));
    return board;
}

bool has_latest_observations(const std::vector<Country>& countries, const std::vector<EnergySource>& sources)
{
    auto figure_from = [&](const std::string& key) {
        return std::any_of(countries.begin(), countries.end(), [&](const Country& country) {
            return std::any_of(country.metrics.begin(), country.metrics.end(),
                [&](const Metric& metric) { return metric.source == key; });
        });
    };
    auto weekly_total = [&] {
        return std::any_of(countries.begin(), countries.end(), [](const Country& country) {
            return country.generationWeek
                && std::any_of(country.generationWeek->begin(), country.generationWeek->end(),
                    [](const generation::GenerationDay& day) { return day.gwh.has_value(); });
        });
    };
    return std::any_of(sources.begin(), sources.end(), [&](const EnergySource& source) {
        return !source.sample && (figure_from(source.key) || (source.key == "generationWeek" && weekly_total()));
    });
}

}

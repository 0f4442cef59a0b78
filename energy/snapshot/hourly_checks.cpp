// The hourly store's day questions.
#include "energy/snapshot/hourly_checks.h"

#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <string>

namespace quillon_lib::energy_hourly {

namespace {

bool holds_number(const ampora::json::Value& values)
{
    return values.is_array()
        && std::any_of(values.begin(), values.end(), [](const auto& value) { return value.is_number(); });
}

bool zone_reports(const ampora::json::Value& zone)
{
    static constexpr std::array<const char*, 8> fuels { "nuclear", "gas", "coal", "oil", "hydro", "wind", "solar",
        "other" };
    if (!zone.is_object())
        return false;
    if (auto load = zone.find("loadMw"); load != zone.end() && holds_number(*load))
        return true;
    auto generation = zone.find("generationMw");
    if (generation == zone.end() || !generation->is_object())
        return false;
    return std::any_of(fuels.begin(), fuels.end(), [&](const char* fuel) {
        auto values = generation->find(fuel);
        return values != generation->end() && holds_number(*values);
    });
}

}

bool has_reported_hour(const ampora::json::Value& board, std::string_view day)
{
    if (!board.is_object())
        return false;
    auto board_day = board.find("day");
    if (board_day == board.end() || !board_day->is_string() || board_day->get_ref<const std::string&>() != day)
        return false;
    if (auto sample = board.find("sample"); sample != board.end() && *sample == true)
        return false;
    auto zones = board.find("zones");
    if (zones == board.end() || !zones->is_array() || zones->empty())
        return false;
    return std::any_of(zones->begin(), zones->end(), zone_reports);
}

bool incomplete_day(
    std::string_view day, std::optional<std::string_view> latest_complete_day, const ampora::Clock& clock)
{
    std::string today = ampora::utc::format_day(ampora::utc::day_of(clock.now()));
    return day >= std::string_view(today) || (latest_complete_day && day > *latest_complete_day);
}

}

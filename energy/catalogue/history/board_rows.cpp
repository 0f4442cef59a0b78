// Finding and cutting down one place's market-board row.
#include "energy/catalogue/history/board_rows.h"

namespace quillon_lib::library::energy::history {

namespace json = ampora::json;

BoardRows board_rows(Scope scope)
{
    switch (scope) {
    case Scope::Country:
        return { "countries", "code" };
    case Scope::Zone:
        return { "zones", "code" };
    case Scope::Border:
        return { "borders", "id" };
    }
    return { "countries", "code" };
}

std::optional<std::string_view> reading_day(const json::Value& member)
{
    if (!member.is_object())
        return std::nullopt;
    auto period = member.find("period");
    if (period == member.end() || !period->is_string())
        return std::nullopt;
    return day_of_text(period->get_ref<const std::string&>());
}

void filter_board_row(json::Value& row, std::string_view key, const Period& period)
{
    json::Value kept = json::Value::object();
    for (auto it = row.begin(); it != row.end(); ++it) {
        auto day = reading_day(*it);
        if (it.key() == key || (day && period.holds(*day)))
            kept.emplace(it.key(), std::move(*it));
    }
    row = std::move(kept);
}

std::optional<json::Value> board_row(
    const json::Value& board, Scope scope, std::string_view place, const Period& period)
{
    auto [array, key] = board_rows(scope);
    if (!board.is_object())
        return std::nullopt;
    auto rows = board.find(std::string(array));
    if (rows == board.end() || !rows->is_array())
        return std::nullopt;
    for (const json::Value& row : *rows) {
        if (!row.is_object())
            continue;
        auto id = row.find(std::string(key));
        if (id == row.end() || !id->is_string() || id->get_ref<const std::string&>() != place)
            continue;
        json::Value kept = row;
        filter_board_row(kept, key, period);
        if (kept.size() < 2)
            return std::nullopt;
        return kept;
    }
    return std::nullopt;
}

}

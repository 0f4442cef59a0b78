// The market board's rows as the reading history sees them: one array per kind of place, rows
// named by an identifier member, and readings dated by their `period`.
#pragma once

#include "energy/catalogue/history/period.h"
#include "platform/json/json.h"

#include <optional>
#include <string_view>

namespace quillon_lib::library::energy::history {

enum class Scope { Country, Zone, Border };

struct BoardRows {
    std::string_view array;
    std::string_view key;
};

// "countries"/"code", "zones"/"code" or "borders"/"id".
[[nodiscard]] BoardRows board_rows(Scope scope);

// The ten-character day of a row member that is an object with a text `period`.
[[nodiscard]] std::optional<std::string_view> reading_day(const ampora::json::Value& member);

// Keeps the identifier member and the readings dated inside the period; removes every other member.
void filter_board_row(ampora::json::Value& row, std::string_view key, const Period& period);

// The place's row of the board reduced to the period; none without a row or when nothing dated is left.
[[nodiscard]] std::optional<ampora::json::Value> board_row(
    const ampora::json::Value& board, Scope scope, std::string_view place, const Period& period);

}

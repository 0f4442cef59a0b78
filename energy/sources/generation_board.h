// A daily generation board as the seven-day generation reads it: its day, sample flag and zones with
// their average generation by production type.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/json/record_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon_lib::energy_snapshot::generation {

struct Zone {
    std::string code;
    std::vector<std::string> countries;
    // The provider's own word; only "missing" means anything here.
    std::string coverage;
    // Production type to the day's average MW, in the board's order; null stays none.
    std::vector<std::pair<std::string, std::optional<double>>> dailyGenerationByTypeMw;

    friend bool operator==(const Zone&, const Zone&) = default;
};

struct Board {
    std::string day;
    std::vector<Zone> zones;
    bool sample = false;

    friend bool operator==(const Board&, const Board&) = default;
};

// Other keys are ignored; a missing required key or a value of the wrong type refuses the board.
[[nodiscard]] ampora::json::record::Read<Zone> read_zone(const ampora::json::Value& value);
[[nodiscard]] ampora::json::record::Read<Board> read_board(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Board> parse_board(std::string_view text);

}

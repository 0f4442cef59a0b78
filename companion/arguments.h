// The companion's command line: a requested day and scope, "market-board", or "eex" with an optional day.
#pragma once

#include "platform/error.h"

#include <span>
#include <string>
#include <string_view>

namespace ampora::companion {

enum class Mode { Day, MarketBoard, Eex };

// What the day mode fills: "all", "prices", "electricity" or "generationWeek".
enum class Scope { All, Prices, Electricity, GenerationWeek };

struct Arguments {
    Mode mode = Mode::Day;
    // The requested day; empty for "market-board" and for "eex" without a day.
    std::string day;
    Scope scope = Scope::All;
};

// The arguments after the program's name; a refusal is one sentence for standard error.
[[nodiscard]] Result<Arguments> parse_arguments(std::span<const std::string_view> arguments);

}

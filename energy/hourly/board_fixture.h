// Tests only: a one-zone market board for 2026-03-14 whose first load hour is the given value.
#pragma once

#include "platform/json/json.h"

#include <cstdint>
#include <string>

namespace quillon_lib::energy_hourly::testing {

inline ampora::json::Value one_zone_board(std::string day, ampora::json::Value first_load)
{
    using ampora::json::Value;
    Value hours = Value::array();
    Value loads = Value::array();
    for (int64_t i = 0; i < 24; ++i) {
        hours.push_back(1773446400000 + i * 3'600'000);
        loads.push_back(i == 0 ? first_load : Value(nullptr));
    }
    return Value { { "day", std::move(day) }, { "version", 1 },
        { "zones", { Value { { "code", "FR" }, { "hours", hours }, { "loadMw", loads } } } } };
}

}

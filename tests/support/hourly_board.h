// Tests only: the data proxy's published board of one day with three zones and three borders, one
// of them between two of those zones.
#pragma once

#include "platform/json/json.h"

#include <string>
#include <utility>

namespace ampora::testing {

// 24 hourly values: the first given, the rest not reported.
inline json::Value first_hour(json::Value value)
{
    json::Value list = json::Value::array({ std::move(value) });
    while (list.size() < 24)
        list.push_back(nullptr);
    return list;
}

// Zones DE-LU, FR and NL; borders DE-LU>FR, FR>ES and NL>BE. The hours are those of 2026-03-14.
inline std::string three_zone_board(const std::string& day = "2026-03-14")
{
    using json::Value;
    Value hours = Value::array();
    for (int64_t i = 0; i < 24; ++i)
        hours.push_back(1773446400000 + i * 3'600'000);
    Value zones = Value::array();
    for (const char* code : { "DE-LU", "FR", "NL" })
        zones.push_back({ { "code", code }, { "hours", hours }, { "loadMw", first_hour(5) } });
    Value borders = Value::array();
    for (auto [from, to] : { std::pair { "DE-LU", "FR" }, { "FR", "ES" }, { "NL", "BE" } }) {
        borders.push_back({ { "id", std::string(from) + ">" + to }, { "from", from }, { "to", to }, { "hours", hours },
            { "forwardMw", first_hour(4) }, { "reverseMw", first_hour(nullptr) } });
    }
    return json::write(Value { { "day", day }, { "version", 1 }, { "zones", zones }, { "borders", borders } });
}

}

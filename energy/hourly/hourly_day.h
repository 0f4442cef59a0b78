// One UTC day of hourly readings per bidding zone and border, as the hourly store keeps it.
#pragma once

#include "energy/hourly/route.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::energy_hourly {

inline constexpr size_t hours_per_day = 24;

// One value per hour of the day; absent where the board gave none.
using Series = std::array<std::optional<double>, hours_per_day>;
// Keyed by fuel group or production type, in byte order.
using SeriesMap = std::map<std::string, Series>;

struct HourlyZone {
    std::vector<std::string> countries;
    Route source = Route::Published;
    std::optional<std::string> published_at;
    std::optional<std::string> fetched_at;
    Series load_mw {};
    SeriesMap generation_mw;
    std::optional<SeriesMap> generation_by_type_mw;
    std::optional<Series> storage_charging_mw;
    std::optional<Series> price_eur;
    bool operator==(const HourlyZone&) const = default;
};

struct HourlyBorder {
    std::string from;
    std::string to;
    Series forward_mw {};
    Series reverse_mw {};
    bool operator==(const HourlyBorder&) const = default;
};

struct HourlyDay {
    uint8_t version = 1;
    std::string day;
    std::string updated_at;
    std::array<int64_t, hours_per_day> hours {};
    std::map<std::string, HourlyZone> zones;
    std::map<std::string, HourlyBorder> borders;
    bool operator==(const HourlyDay&) const = default;
};

}

// Native intervals turned into hourly values, and the UTC and Brussels market days they are averaged over.
#pragma once

#include "companion/entsoe_document.h"

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace ampora::companion {

using Hour = std::chrono::sys_time<std::chrono::hours>;
using Hourly = std::map<Hour, double>;

// Each hour whose native intervals are all reported, with their mean; a hour missing any is left out.
[[nodiscard]] Hourly hourly_means(std::span<const Interval> intervals);

// A half-open span of whole hours.
struct HourWindow {
    Hour begin;
    Hour end;
    [[nodiscard]] int hours() const { return int((end - begin).count()); }
};

[[nodiscard]] HourWindow utc_day_window(std::chrono::sys_days day);

// The day-ahead market day: midnight to midnight in Brussels, 23, 24 or 25 hours long.
[[nodiscard]] HourWindow market_day_window(std::chrono::sys_days day);

// The mean over the window when every hour of it has a value.
[[nodiscard]] std::optional<double> complete_mean(const Hourly& values, HourWindow window);

// "yyyyMMddHHmm", as the API takes period bounds.
[[nodiscard]] std::string period_stamp(Hour hour);

// "yyyy-MM-ddTHH:MMZ", as the API writes interval bounds.
[[nodiscard]] std::string interval_stamp(Hour hour);

// How many hours of the window have a value.
[[nodiscard]] int hours_present(const Hourly& values, HourWindow window);

}

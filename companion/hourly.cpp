// Hourly values from native intervals, over UTC days and Brussels market days.
#include "companion/hourly.h"

#include <date/tz.h>

#include <cstdio>

namespace ampora::companion {

Hourly hourly_means(std::span<const Interval> intervals)
{
    struct Sum {
        double weighted = 0;
        std::chrono::minutes covered { 0 };
    };
    std::map<Hour, Sum> sums;
    for (const auto& interval : intervals) {
        // Intervals longer than an hour do not occur at the resolutions read; each lies within one hour.
        auto& sum = sums[std::chrono::floor<std::chrono::hours>(interval.start)];
        // Each value is weighted by its minutes, so intervals of different lengths can share an
        // hour. Four quarters of 10, 20, 30 and 40 add up to 1500, which over 60 minutes is a mean
        // of 25.
        sum.weighted += interval.value * double(interval.length.count());
        sum.covered += interval.length;
    }
    Hourly hourly;
    for (const auto& [hour, sum] : sums) {
        // The minutes must come to exactly 60; a total below or above that leaves the hour out.
        if (sum.covered == std::chrono::hours(1)) {
            hourly.emplace(hour, sum.weighted / 60.0);
        }
    }
    return hourly;
}

HourWindow utc_day_window(std::chrono::sys_days day) { return { Hour(day), Hour(day + std::chrono::days(1)) }; }

HourWindow market_day_window(std::chrono::sys_days day)
{
    // Looked up on the first call and kept for later ones; a name the time zone database lacks
    // makes locate_zone throw.
    static const date::time_zone* const brussels = date::locate_zone("Europe/Brussels");
    const auto local = [](std::chrono::sys_days utc_day) {
        // The day count is reused as a local date, so the same calendar day is read as midnight in
        // Brussels. For 15 June 2026 that is 22:00 UTC on 14 June.
        const date::local_days midnight { date::days(utc_day.time_since_epoch().count()) };
        return std::chrono::floor<std::chrono::hours>(
            std::chrono::sys_seconds(brussels->to_sys(midnight).time_since_epoch()));
    };
    // Both ends are converted separately, because adding 24 hours to the first would miss the
    // clock changes.
    return { local(day), local(day + std::chrono::days(1)) };
}

std::optional<double> complete_mean(const Hourly& values, HourWindow window)
{
    double sum = 0;
    for (auto hour = window.begin; hour < window.end; hour += std::chrono::hours(1)) {
        const auto found = values.find(hour);
        if (found == values.end()) {
            return std::nullopt;
        }
        sum += found->second;
    }
    // An empty window has no mean, which also keeps the division away from zero.
    return window.hours() > 0 ? std::optional<double>(sum / window.hours()) : std::nullopt;
}

namespace {

std::string formatted_hour(Hour hour, const char* pattern)
{
    const auto day = std::chrono::floor<std::chrono::days>(hour);
    const std::chrono::year_month_day date { day };
    char text[32];
    // Each pattern must take an int, two unsigned values and an int, in this order.
    std::snprintf(text, sizeof text, pattern, int(date.year()), unsigned(date.month()), unsigned(date.day()),
        int((hour - day).count()));
    return text;
}

}

std::string period_stamp(Hour hour) { return formatted_hour(hour, "%04d%02u%02u%02d00"); }

std::string interval_stamp(Hour hour) { return formatted_hour(hour, "%04d-%02u-%02uT%02d:00Z"); }

int hours_present(const Hourly& values, HourWindow window)
{
    int present = 0;
    for (auto hour = window.begin; hour < window.end; hour += std::chrono::hours(1)) {
        present += values.contains(hour) ? 1 : 0;
    }
    return present;
}

}

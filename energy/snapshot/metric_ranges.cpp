// The range table of capture figures and the pass that applies it.
#include "energy/snapshot/metric_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace quillon_lib::energy_snapshot {

namespace {

constexpr std::string_view fill_reason = "a fill lies between 0 and 100 %";
constexpr std::string_view stored_reason = "a stored quantity cannot be negative";
constexpr std::string_view flow_reason = "a gas flow cannot be negative";
constexpr std::string_view demand_reason = "demand cannot be negative";
constexpr std::string_view generation_reason = "generation cannot be negative";
constexpr std::string_view share_reason = "a share cannot be negative";

constexpr std::array metric_range_table {
    MetricRange { "storageFill", 0.0, 100.0, fill_reason },
    MetricRange { "lngFill", 0.0, 100.0, fill_reason },
    MetricRange { "storageVolume", 0.0, std::nullopt, stored_reason },
    MetricRange { "storageCapacity", 0.0, std::nullopt, stored_reason },
    MetricRange { "lngInventory", 0.0, std::nullopt, stored_reason },
    MetricRange { "injection", 0.0, std::nullopt, flow_reason },
    MetricRange { "withdrawal", 0.0, std::nullopt, flow_reason },
    MetricRange { "lngSendOut", 0.0, std::nullopt, flow_reason },
    MetricRange { "demand", 0.0, std::nullopt, demand_reason },
    MetricRange { "demandObservedHours", 0.0, std::nullopt, demand_reason },
    MetricRange { "gasGeneration", 0.0, std::nullopt, generation_reason },
    MetricRange { "weeklyGeneration", 0.0, std::nullopt, generation_reason },
    // Renewables can exceed demand where a country exports, so only the floor holds.
    MetricRange { "renewablesShare", 0.0, std::nullopt, share_reason },
};

}

std::string figure_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

MetricRange metric_range(std::string_view key)
{
    auto found = std::ranges::find(metric_range_table, key, &MetricRange::key);
    return found == metric_range_table.end() ? MetricRange { key, std::nullopt, std::nullopt, {} } : *found;
}

std::optional<std::string_view> impossible(std::string_view key, double value)
{
    if (!std::isfinite(value))
        return "it is not a finite number";
    MetricRange range = metric_range(key);
    if ((range.lowest && value < *range.lowest) || (range.highest && value > *range.highest))
        return range.reason;
    return std::nullopt;
}

void drop_impossible_figures(std::vector<Country>& countries, std::vector<FeedResult>& results)
{
    std::map<std::string, std::vector<std::string>> dropped_by_feed;
    for (Country& country : countries) {
        std::erase_if(country.metrics, [&](const Metric& metric) {
            auto reason = impossible(metric.key, metric.value);
            if (!reason)
                return false;
            dropped_by_feed[metric.source].push_back("Dropped " + metric.label + " " + figure_text(metric.value) + " "
                + metric.unit + " for " + country.code + ": " + std::string(*reason) + ".");
            return true;
        });
    }
    for (auto& [source, sentences] : dropped_by_feed) {
        auto result = std::ranges::find(results, source, &FeedResult::key);
        if (result == results.end())
            continue;
        for (const std::string& sentence : sentences)
            result->detail += (result->detail.empty() ? "" : " ") + sentence;
        const bool figures_left = std::ranges::any_of(countries, [&](const Country& country) {
            return std::ranges::any_of(country.metrics, [&](const Metric& metric) { return metric.source == source; });
        });
        if (!figures_left) {
            result->status = FeedStatus::Unavailable;
            if (result->outcome == FeedOutcome::Reported)
                result->outcome = FeedOutcome::NoData;
        } else if (result->status == FeedStatus::Available) {
            result->status = FeedStatus::Partial;
        }
    }
}

}

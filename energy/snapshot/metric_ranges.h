// The values each figure of a capture can take. A figure outside its range is no measurement: it leaves the
// countries, and the feed it came from says which figure went and why.
#pragma once

#include "energy/records/snapshot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot {

struct MetricRange {
    std::string_view key;
    std::optional<double> lowest;
    std::optional<double> highest;
    // Why a value outside the range cannot be a reading.
    std::string_view reason;
};

// The range of the figure `key`; prices and metrics not listed take any finite value.
[[nodiscard]] MetricRange metric_range(std::string_view key);

// Why `value` cannot be a figure of `key`: it is not finite or lies outside the metric's range.
[[nodiscard]] std::optional<std::string_view> impossible(std::string_view key, double value);

// A figure as a dropped-value sentence writes it: "-78.42".
[[nodiscard]] std::string figure_text(double value);

// Takes the impossible figures out of `countries`. Each is named in the detail of the feed result whose key is
// the figure's source; a feed left without figures is no longer reported, one that lost some is partial.
void drop_impossible_figures(std::vector<Country>& countries, std::vector<FeedResult>& results);

}

// Running the supplemental sources of a capture, one worker each, and filing their answers into the
// snapshot's readings, sources and feed results in the table's order.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/sources/enabled_sources.h"
#include "platform/error.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

// One source's answer from its worker.
struct SourceResponse {
    ampora::Result<std::vector<Reading>> result;
    std::string key;
    std::string name;
    std::optional<std::string> url;
};

struct Filed {
    std::vector<Reading> supplementalReadings;
    std::vector<EnergySource> sources;
    std::vector<FeedResult> feedResults;
};

// The credit line of a source's EnergySource; {site} values are settings.
[[nodiscard]] std::string attribution(
    std::string_view key, std::string_view name, std::string_view day, const std::vector<Reading>& readings);

// Files one worker answer: exactly one feed result, and readings and a source when some interval
// was complete.
void add_source(std::string_view key, std::string_view name, std::string_view day, std::optional<std::string> url,
    ampora::Result<std::vector<Reading>> result, Filed& filed);

struct WorkerCall {
    // "YYYY-MM-DD"
    std::string day;
    const device_settings::EnabledSources& settings;
    // One source key, or none for every switched-on source.
    std::optional<std::string_view> scope;
};

// One row of the source table: the keys it answers for, the switch that must be on (none: always
// runs), the display name for a worker that fails outright, and the worker.
struct SourceRow {
    std::vector<std::string_view> keys;
    std::optional<device_settings::Source> switched_by;
    std::string_view name;
    std::function<std::vector<SourceResponse>(const WorkerCall&)> worker;
};

// The sources this program has, in table order.
[[nodiscard]] std::vector<SourceRow> program_sources();

// Starts one worker per selected row, joins them in table order and files their answers after
// each join. A worker that throws or cannot start becomes its source's error.
[[nodiscard]] Filed load(std::string_view day, const device_settings::EnabledSources& settings,
    std::optional<std::string_view> scope, const std::vector<SourceRow>& table);

}

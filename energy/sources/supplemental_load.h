// Running the supplemental sources of a capture, one worker each, and filing their answers into the
// snapshot's readings, sources and feed results in the table's order.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/sources/enabled_sources.h"
#include "energy/sources/source_facts.h"
#include "platform/error.h"
#include "platform/time/utc.h"

#include <functional>
#include <optional>
#include <span>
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

// The credit line of a source's EnergySource: its worker's line in the source table with the day's year and
// the configured site names filled in; a source the table does not know is credited by name and terms.
[[nodiscard]] std::string attribution(
    std::string_view key, std::string_view name, std::string_view day, const std::vector<Reading>& readings);

// Files one worker answer: exactly one feed result, and readings and a source when some interval
// was complete.
void add_source(std::string_view key, std::string_view name, std::string_view day, std::optional<std::string> url,
    ampora::Result<std::vector<Reading>> result, Filed& filed);

struct WorkerCall {
    // The requested day, checked where the command read it, and the same as "YYYY-MM-DD".
    ampora::utc::Day day;
    std::string day_text;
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

// One worker of the program: the key the source table knows it by, and the function that runs it.
struct WorkerRegistration {
    std::string_view key;
    std::function<std::vector<SourceResponse>(const WorkerCall&)> worker;
};

// One row per worker of `table`, in its order, running the function registered under its key. Fails naming
// a worker of the table with no function, a function with no worker, or a credit line that names a
// placeholder without a value.
[[nodiscard]] ampora::Result<std::vector<SourceRow>> match_workers(
    std::span<const WorkerFacts> table, std::span<const WorkerRegistration> registered);

// The sources this program has, in table order; the program stops when its workers and table differ.
[[nodiscard]] std::vector<SourceRow> program_sources();

// Starts one worker per selected row, joins them in table order and files their answers after
// each join. A worker that throws or cannot start becomes its source's error.
[[nodiscard]] Filed load(ampora::utc::Day day, const device_settings::EnabledSources& settings,
    std::optional<std::string_view> scope, const std::vector<SourceRow>& table);

}

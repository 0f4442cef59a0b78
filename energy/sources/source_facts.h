// The program's energy sources described once, read on first use from the table built into the program
// (energy/sources/data/source_facts.json, which the page reads too): the stored switches, the supplemental
// workers with their credit lines, the feeds a snapshot listing names with the places and units of their
// readings, the national services' addresses and the sites credit lines name. Every list keeps the file's order.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quillon_lib::energy_snapshot {

// One supplemental worker of a capture.
struct WorkerFacts {
    // The name its worker is registered under.
    std::string_view key;
    // The switch that must be on; none: it always runs.
    std::optional<std::string_view> switch_name;
    // The name a worker that fails outright is filed under.
    std::string_view name;
    // The credit line of its sources, with {placeholders} filled when the capture runs.
    std::string_view attribution;
    // The feeds (capture keys) it answers for.
    std::span<const std::string_view> feeds;
};

// One national data service a worker asks.
struct ServiceFacts {
    // The name workers ask its address by ("elia").
    std::string_view key;
    // The build setting of its address ("ELIA_API_BASE"); AMPORA_ and the same name override it at start.
    std::string_view setting;
    // Its address when the build names none: scheme and host, no path, no trailing slash.
    std::string_view address;
};

// One public web site a credit line names, by its placeholder.
struct SiteFacts {
    // The placeholder ("energinetSite").
    std::string_view key;
    // The environment variable that names another site at start.
    std::string_view variable;
    // The host name, no scheme.
    std::string_view site;
};

// Where a supplemental feed's readings stand and in what they are given.
struct ReadingFacts {
    // The feed (capture key) and the `source` of its readings.
    std::string_view feed;
    // The places a reading may name, a named list of the table already spelled out.
    std::span<const std::string_view> places;
    // The unit of every reading; none where each metric has its own.
    std::optional<std::string_view> unit;
    // Each metric with its unit, for a feed without one unit.
    std::span<const std::pair<std::string_view, std::string_view>> metric_units;
    // Whether its readings may carry 24 hourly values.
    bool hourly = false;
};

// The stored switch names in switch order ("eex", "energinet", ... "netzProjections").
[[nodiscard]] std::span<const std::string_view> switch_names();
// The supplemental workers in the order a capture runs and files them.
[[nodiscard]] std::span<const WorkerFacts> worker_facts();
// The worker answering for the feed `key`, if one does.
[[nodiscard]] const WorkerFacts* worker_of_feed(std::string_view key);
// The feeds every snapshot listing shows, in their order.
[[nodiscard]] std::span<const std::string_view> core_feeds();
// The other feeds a listing shows when a capture has a result for them, every worker's among them.
[[nodiscard]] std::span<const std::string_view> further_feeds();
// The national services, in the order their overrides are checked.
[[nodiscard]] std::span<const ServiceFacts> national_services();
[[nodiscard]] std::span<const SiteFacts> credit_sites();
// The feed's reading facts, or null for a feed whose readings the table does not describe.
[[nodiscard]] const ReadingFacts* reading_facts(std::string_view feed);
// The named place list of the table ("climateZones", "controlAreas"; "liveZones" is the live-price zones).
[[nodiscard]] std::span<const std::string_view> place_list(std::string_view name);

}

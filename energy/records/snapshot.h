// The energy snapshot: one capture of the European energy situation and the records it holds.
#pragma once

#include "energy/records/eex_trade.h"
#include "energy/records/generation_day.h"
#include "energy/records/supplemental_reading.h"
#include "platform/json/json.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot {

struct Metric {
    std::string key;
    std::string label;
    double value = 0;
    std::string unit;
    // The key of the feed the figure came from.
    std::string source;

    friend bool operator==(const Metric&, const Metric&) = default;
};

struct Country {
    std::string code;
    std::string name;
    std::string region;
    std::optional<double> loadCoverage;
    std::optional<std::vector<generation::GenerationDay>> generationWeek;
    std::vector<Metric> metrics;
    std::vector<std::string> notes;

    // Appends a figure when it has a value. A value that is not finite counts as none: it would be
    // written as null, which no reader takes back as a figure.
    void record(std::string_view source, std::string_view key, std::string_view label, std::optional<double> value,
        std::string_view unit);

    friend bool operator==(const Country&, const Country&) = default;
};

// A capture's countries by code, in byte order of the code.
using CountryTable = std::map<std::string, Country>;

struct EnergySource {
    std::string key;
    std::string name;
    // The observation day of the data.
    std::string date;
    std::string url;
    bool sample = false;
    std::string attribution;

    friend bool operator==(const EnergySource&, const EnergySource&) = default;
};

enum class FeedStatus : uint8_t { Available, Partial, Unavailable };
enum class FeedOutcome : uint8_t { Reported, OtherDay, NoData, Error, Sample };

// The written names, in enumeration order.
inline constexpr std::array<std::string_view, 3> feed_status_names = { "available", "partial", "unavailable" };
inline constexpr std::array<std::string_view, 5> feed_outcome_names
    = { "reported", "otherDay", "noData", "error", "sample" };

std::string_view status_name(FeedStatus status);
std::string_view outcome_name(FeedOutcome outcome);

struct FeedResult {
    std::optional<std::string> sourceUrl;
    std::optional<std::string> reportedDate;
    std::optional<FeedOutcome> outcome;
    std::string key;
    FeedStatus status = FeedStatus::Unavailable;
    std::string detail;

    friend bool operator==(const FeedResult&, const FeedResult&) = default;
};

struct EnergySnapshot {
    // RFC 3339 UTC with nine fractional digits and "Z".
    std::string capturedAt;
    std::optional<std::string> requestedDay;
    std::vector<FeedResult> feedResults;
    // Held as it came; never null.
    std::optional<ampora::json::Value> marketBoard;
    std::vector<supplemental::Reading> supplementalReadings;
    std::vector<eex::Trade> eexTrades;
    std::vector<Country> countries;
    std::vector<EnergySource> sources;
};

}

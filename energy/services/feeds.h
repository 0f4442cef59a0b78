// The records the data-proxy service answers with: gas storage and LNG, day-ahead prices, the
// daily electricity table and the service's status.
#pragma once

#include "platform/error.h"
#include "platform/json/record_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot {

struct ElectricityStatus {
    std::optional<std::string> latestCompleteDay;
};

struct GasRow {
    std::string code;
    std::string name;
    std::string gasDayStart;
    // "C", "E" or "N" as the publisher reports it.
    std::string status;
    std::optional<double> full;
    std::optional<double> gasInStorage;
    std::optional<double> workingGasVolume;
    std::optional<double> injection;
    std::optional<double> withdrawal;
    std::optional<double> lngInventory;
    std::optional<double> sendOut;
};

struct GasFeed {
    std::string gasDay;
    std::vector<GasRow> countries;
    bool sample = false;
};

struct Zone {
    std::string code;
    std::string country;
    std::optional<double> avgPriceEur;
    std::optional<double> avgLoadMw;
    bool completeLoadWeight = false;
};

struct PriceFeed {
    std::string date;
    std::vector<Zone> zones;
    bool sample = false;
    std::string attribution;
};

struct ElectricityRow {
    std::string country;
    bool partial = false;
    std::optional<double> coverage;
    std::optional<double> loadGwh;
    std::optional<double> gasGwh;
    std::optional<double> renewablesShare;
};

struct ElectricityFeed {
    std::string day;
    std::vector<ElectricityRow> rows;
    bool sample = false;
};

// Readers from a decoded value; failures are placed relative to it. A record is an object read by
// member names; the price feed and its zones also take an array of their members by position.
ampora::json::record::Read<ElectricityStatus> read_electricity_status(const ampora::json::Value& value);
ampora::json::record::Read<GasFeed> read_gas_feed(const ampora::json::Value& value);
ampora::json::record::Read<PriceFeed> read_price_feed(const ampora::json::Value& value);
ampora::json::record::Read<std::vector<Zone>> read_zones(const ampora::json::Value& value);
ampora::json::record::Read<ElectricityFeed> read_electricity_feed(const ampora::json::Value& value);
// Null is no feed.
ampora::json::record::Read<std::optional<PriceFeed>> read_optional_price_feed(const ampora::json::Value& value);
ampora::json::record::Read<std::optional<ElectricityFeed>> read_optional_electricity_feed(
    const ampora::json::Value& value);

// Readers from JSON text: one document, only whitespace after it; failures name their place.
// The free JSON form reads any one document.
template<typename T>
[[nodiscard]] ampora::Result<T> read_feed(std::string_view text);
template<>
ampora::Result<ElectricityStatus> read_feed(std::string_view text);
template<>
ampora::Result<GasFeed> read_feed(std::string_view text);
template<>
ampora::Result<PriceFeed> read_feed(std::string_view text);
template<>
ampora::Result<ElectricityFeed> read_feed(std::string_view text);
template<>
ampora::Result<ampora::json::Value> read_feed(std::string_view text);

// Generic values with every key written, absent and non-finite numbers as null, keys in name order.
ampora::json::Value to_value(const GasRow& row);
ampora::json::Value to_value(const GasFeed& feed);
ampora::json::Value to_value(const Zone& zone);
ampora::json::Value to_value(const PriceFeed& feed);

}

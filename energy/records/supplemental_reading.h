// One supplemental national reading: one value of one metric for one place and one day.
#pragma once

#include "platform/json/record_reader.h"
#include "platform/json/text_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

struct Reading {
    std::string source;
    std::string place;
    std::string metric;
    std::string label;
    // None when no interval was complete.
    std::optional<double> value;
    std::string unit;
    std::string day;
    std::string basis;
    uint64_t present = 0;
    uint64_t expected = 0;
    std::vector<std::string> revisions;
    std::optional<std::array<std::optional<double>, 24>> hourlyValues;
    std::string url;
    std::string termsUrl;
    std::string retrievedAt;
    std::string note;

    friend bool operator==(const Reading&, const Reading&) = default;
};

void write(ampora::json::TextWriter& out, const Reading& reading);
ampora::json::Value to_value(const Reading& reading);
ampora::json::record::Read<Reading> read_reading(const ampora::json::Value& value);

}

// One UTC day of a country's reported generation and its coverage, as snapshots hold them.
#pragma once

#include "platform/json/record_reader.h"
#include "platform/json/text_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::generation {

enum class Coverage : uint8_t { Complete, Partial, Missing, SharedArea, OutsideCoverage, Unavailable };

std::string_view coverage_name(Coverage coverage);
ampora::json::record::Read<Coverage> read_coverage(const ampora::json::Value& value);

struct GenerationDay {
    std::string date;
    // The national total; only a complete day has one.
    std::optional<double> gwh;
    uint64_t completeZones = 0;
    uint64_t expectedZones = 0;
    Coverage coverage = Coverage::Unavailable;
    std::string sourceUrl;

    friend bool operator==(const GenerationDay&, const GenerationDay&) = default;
};

void write(ampora::json::TextWriter& out, const GenerationDay& day);
// Members ordered by name, as in-memory values keep them.
ampora::json::Value to_value(const GenerationDay& day);
// An object by member names or an array of the six members in written order; failures are placed
// relative to `value`.
ampora::json::record::Read<GenerationDay> read_generation_day(const ampora::json::Value& value);

}

// The written forms of a snapshot and its parts, and the reader of a stored or built-in snapshot.
#pragma once

#include "energy/records/snapshot.h"
#include "platform/error.h"
#include "platform/json/text_writer.h"

#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot {

// The stored form (two-space indentation, as in Europe.json) or the reply form (no whitespace).
// Members in declared order; the market board's objects ordered by name at every level.
[[nodiscard]] std::string write_snapshot(const EnergySnapshot& snapshot, ampora::json::Layout layout);

void write(ampora::json::TextWriter& out, const EnergySnapshot& snapshot);
void write(ampora::json::TextWriter& out, const Country& country);
void write(ampora::json::TextWriter& out, const Metric& metric);
void write(ampora::json::TextWriter& out, const EnergySource& source);
void write(ampora::json::TextWriter& out, const FeedResult& result);

// The value form: the same members and omissions, every object's members ordered by name.
[[nodiscard]] ampora::json::Value to_value(const Country& country);
[[nodiscard]] ampora::json::Value to_value(const Metric& metric);
[[nodiscard]] ampora::json::Value to_value(const EnergySource& source);
[[nodiscard]] ampora::json::Value to_value(const FeedResult& result);
[[nodiscard]] ampora::json::Value to_value(FeedStatus status);
[[nodiscard]] ampora::json::Value to_value(FeedOutcome outcome);

// A whole snapshot from a stored file's bytes or the built-in text, or the first fault's text
// followed by " at line <line> column <column>"; nothing partial.
[[nodiscard]] ampora::Result<EnergySnapshot> read_snapshot(std::string_view text);

}

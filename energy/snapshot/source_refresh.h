// Fetching one source of a stored capture again, for the capture's own day, and folding the fresh
// result into the stored snapshot: what belongs to the source is replaced, the rest stays.
#pragma once

#include "energy/records/snapshot.h"
#include "energy/snapshot/entsoe_process.h"
#include "energy/snapshot/neighbours.h"
#include "energy/sources/enabled_sources.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <optional>
#include <span>
#include <string_view>

namespace quillon_lib::energy_snapshot::source_refresh {

// The stored snapshot with the source `key` captured afresh for `day`, or a plain capture of that
// one source without a stored snapshot; on any failure its sentence and nothing changed.
[[nodiscard]] ampora::Result<EnergySnapshot> refresh_source(std::string_view day, std::string_view key,
    device_settings::EnabledSources settings, std::optional<EnergySnapshot> stored,
    const dated::entsoe_process::ProgressCallback& progress, Neighbours& neighbours = program_neighbours());

// Copies the `cells` of each element of `from`'s list `list_key` into the element of `into`'s list
// that has the same `match_key` value.
void copy_board_fields(ampora::json::Value& into, const ampora::json::Value& from, std::string_view list_key,
    std::string_view match_key, std::span<const std::string_view> cells);

// Whether the country note was written by the source `key`.
[[nodiscard]] bool source_note(std::string_view key, std::string_view note);

}

// Which supplemental data sources the person switched on, and the live-price zone to use.
#pragma once

#include "energy/sources/zenthal_zone.h"
#include "platform/error.h"
#include "platform/json/json.h"

#include <array>
#include <optional>
#include <string_view>

namespace quillon_lib::device_settings {

enum class Source {
    Eex,
    Energinet,
    Elexon,
    DesnzFuel,
    EnerginetGas,
    Elia,
    Fingrid,
    Zenthal,
    EmodnetWind,
    Repd,
    NveReservoir,
    NetzProjections,
};

inline constexpr size_t source_count = 12;
using Switches = std::array<bool, source_count>;

// All twelve off. The futures source (eex) too: this installation has no source of trades, so a capture with it on
// would only record a failing feed.
inline constexpr Switches default_switches {};

// "eex", "energinet", ... "netzProjections": the source table's switches, in this enumeration's order.
std::string_view source_name(Source source);
// The switch a stored name stands for.
std::optional<Source> source_of(std::string_view name);

struct EnabledSources {
    zenthal::Zone zone = zenthal::Zone::default_zone();
    Switches switches = default_switches;

    bool enabled(Source source) const { return switches[static_cast<size_t>(source)]; }
};

// The stored `enabledSources` value: an object of some of the twelve names with booleans, or an
// array of at most twelve booleans in switch order. Switches it leaves out keep their defaults.
[[nodiscard]] ampora::Result<Switches> decode_switches(const ampora::json::Value& value);

}

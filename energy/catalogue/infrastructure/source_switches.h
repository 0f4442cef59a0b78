// The data-source switches that decide whether the REPD and offshore-wind records are shown.
#pragma once

#include "energy/sources/enabled_sources.h"
#include "platform/error.h"

#include <string_view>

namespace quillon_lib::library::infrastructure {

enum class SourceState { Off, On };

struct SourceSwitches {
    SourceState repd = SourceState::Off;
    SourceState emodnet_wind = SourceState::Off;
};

// The two switches as the device settings hold them.
[[nodiscard]] SourceSwitches switches_of(const device_settings::EnabledSources& sources);

// Which built-in edition an id belongs to, by its prefix; new ids follow the same rule.
enum class EditionName { Main, Repd, OffshoreWind };
[[nodiscard]] EditionName edition_of(std::string_view id);

// Nothing, or the sentence refusing an id whose edition's source is switched off.
[[nodiscard]] ampora::Result<void> check_source(std::string_view id, const SourceSwitches& switches);

}

// The edition an id belongs to and the gate on switched-off sources.
#include "energy/catalogue/infrastructure/source_switches.h"

namespace quillon_lib::library::infrastructure {

namespace {

// Sorts ids into editions by prefix and refuses those whose source is off, using switches read
// from the device settings.
SourceState state_of(const device_settings::EnabledSources& sources, device_settings::Source source)
{
    return sources.enabled(source) ? SourceState::On : SourceState::Off;
}

}

SourceSwitches switches_of(const device_settings::EnabledSources& sources)
{
    // Values are matched to fields by position, repd then emodnet_wind; swapping them would still
    // compile but exchange the two gates.
    return { state_of(sources, device_settings::Source::Repd),
        state_of(sources, device_settings::Source::EmodnetWind) };
}

EditionName edition_of(std::string_view id)
{
    if (id.starts_with("emodnet-wind:"))
        return EditionName::OffshoreWind;
    if (id.starts_with("repd:"))
        return EditionName::Repd;
    // Ids without either prefix, even an empty one, land here; the prefix test is case-sensitive.
    return EditionName::Main;
}

ampora::Result<void> check_source(std::string_view id, const SourceSwitches& switches)
{
    EditionName edition = edition_of(id);
    if (edition == EditionName::Repd && switches.repd == SourceState::Off)
        return ampora::fail("Enable DESNZ UK REPD in Settings to review this record.");
    if (edition == EditionName::OffshoreWind && switches.emodnet_wind == SourceState::Off)
        return ampora::fail("Enable EMODnet offshore wind in Settings to review this record.");
    // Main-edition ids pass whatever the switches say.
    return {};
}

}

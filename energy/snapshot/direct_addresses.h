// Where the services that captures ask directly live: the two GIE services, the ENTSO-E
// platform's public pages and the public power-generation service. Build settings, overridden for tests by the
// environment at start.
#pragma once

#include "platform/error.h"

#include <optional>
#include <string>

namespace quillon_lib::energy_snapshot {

struct DirectAddresses {
    // Scheme and host of GIE AGSI+ and ALSI+, no path, no trailing slash.
    std::string gie_agsi;
    std::string gie_alsi;
    // The ENTSO-E Transparency Platform's web address; it only appears in recorded source addresses.
    std::string entsoe_web;
    // Scheme and host of the public power-generation service that answers generation contexts.
    std::string public_power;
};

// The build's values unless AMPORA_GIE_AGSI_BASE, AMPORA_GIE_ALSI_BASE, AMPORA_ENTSOE_WEB_BASE or
// AMPORA_PUBLIC_POWER_BASE name others (https, or http to a loopback host). Read on first use.
DirectAddresses direct_addresses();
// Reads them now: the program does so once at start. Fails when the environment names an address
// that cannot be used (the build's value stands).
[[nodiscard]] ampora::Result<void> load_direct_addresses();

// Takes `variable`'s address from the environment when it names one that can be used (https, or http
// to a loopback host, no trailing slash); otherwise keeps `address` and, first time, says why in `refused`.
void take_address_from_environment(const char* variable, std::string& address, std::optional<std::string>& refused);

namespace testing {
// Puts other addresses in place for the process and answers the ones they replace.
DirectAddresses replace_direct_addresses(DirectAddresses addresses);
}

}

// Where the services that captures ask directly live: the two GIE services, the ENTSO-E
// platform's public pages, the public power-generation service, the live-price service and the
// German operators' transparency platform. Build settings, overridden for tests by the
// environment at start.
#pragma once

#include "platform/error.h"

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
    // Scheme and host of the live day-ahead price service; the build default is a reserved name
    // that never resolves, so an unconfigured build cannot reach it.
    std::string zenthal;
    // Scheme and host of the German operators' transparency platform: its identity service (sign-in),
    // its data service and its public web site (the imprint page of recorded readings).
    std::string netz_identity;
    std::string netz_data;
    std::string netz_web;
};

// The build's values unless AMPORA_GIE_AGSI_BASE, AMPORA_GIE_ALSI_BASE, AMPORA_ENTSOE_WEB_BASE,
// AMPORA_PUBLIC_POWER_BASE, AMPORA_ZENTHAL_BASE, AMPORA_NETZ_IDENTITY_BASE, AMPORA_NETZ_DATA_BASE or
// AMPORA_NETZ_WEB_BASE name others (https, or http to a loopback host). Read on first use.
DirectAddresses direct_addresses();
// Reads them now: the program does so once at start. Fails when the environment names an address
// that cannot be used (the build's value stands).
[[nodiscard]] ampora::Result<void> load_direct_addresses();

namespace testing {
// Puts other addresses in place for the process and answers the ones they replace.
DirectAddresses replace_direct_addresses(DirectAddresses addresses);
}

}

// The direct services' addresses of this process.
#include "energy/services/direct_addresses.h"

#include "energy/services/proxy_settings.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#ifndef AMPORA_GIE_AGSI_BASE
#define AMPORA_GIE_AGSI_BASE "https://agsi.gie.eu"
#endif
#ifndef AMPORA_GIE_ALSI_BASE
#define AMPORA_GIE_ALSI_BASE "https://alsi.gie.eu"
#endif
#ifndef AMPORA_PUBLIC_POWER_BASE
#define AMPORA_PUBLIC_POWER_BASE "https://api.energy-charts.info"
#endif
#ifndef AMPORA_ZENTHAL_BASE
#define AMPORA_ZENTHAL_BASE "https://zenthal.invalid"
#endif
#ifndef AMPORA_NETZ_IDENTITY_BASE
#define AMPORA_NETZ_IDENTITY_BASE "https://identity.netztransparenz.de"
#endif
#ifndef AMPORA_NETZ_DATA_BASE
#define AMPORA_NETZ_DATA_BASE "https://ds.netztransparenz.de"
#endif
#ifndef AMPORA_NETZ_WEB_BASE
#define AMPORA_NETZ_WEB_BASE "https://www.netztransparenz.de"
#endif
#ifndef AMPORA_ENTSOE_WEB_BASE
#define AMPORA_ENTSOE_WEB_BASE "https://transparency.entsoe.eu"
#endif

namespace quillon_lib::energy_snapshot {

void take_address_from_environment(const char* variable, std::string& address, std::optional<std::string>& refused)
{
    const char* given = std::getenv(variable);
    if (!given || !*given)
        return;
    if (auto checked = check_service_origin(given, LoopbackHttp::Allowed); !checked) {
        if (!refused)
            refused = std::string(variable) + " " + given + " cannot be used: " + checked.error().message + ".";
        return;
    }
    std::string_view text(given);
    if (text.ends_with('/')) {
        if (!refused)
            refused = std::string(variable) + " " + given + " cannot be used: the address must not end in a slash.";
        return;
    }
    address = given;
}

namespace {

struct LoadedDirectAddresses {
    DirectAddresses addresses;
    std::optional<std::string> refused;
};

LoadedDirectAddresses direct_addresses_from_environment()
{
    LoadedDirectAddresses loaded { { AMPORA_GIE_AGSI_BASE, AMPORA_GIE_ALSI_BASE, AMPORA_ENTSOE_WEB_BASE,
                                       AMPORA_PUBLIC_POWER_BASE, AMPORA_ZENTHAL_BASE, AMPORA_NETZ_IDENTITY_BASE,
                                       AMPORA_NETZ_DATA_BASE, AMPORA_NETZ_WEB_BASE },
        {} };
    take_address_from_environment("AMPORA_GIE_AGSI_BASE", loaded.addresses.gie_agsi, loaded.refused);
    take_address_from_environment("AMPORA_GIE_ALSI_BASE", loaded.addresses.gie_alsi, loaded.refused);
    take_address_from_environment("AMPORA_ENTSOE_WEB_BASE", loaded.addresses.entsoe_web, loaded.refused);
    take_address_from_environment("AMPORA_PUBLIC_POWER_BASE", loaded.addresses.public_power, loaded.refused);
    take_address_from_environment("AMPORA_ZENTHAL_BASE", loaded.addresses.zenthal, loaded.refused);
    take_address_from_environment("AMPORA_NETZ_IDENTITY_BASE", loaded.addresses.netz_identity, loaded.refused);
    take_address_from_environment("AMPORA_NETZ_DATA_BASE", loaded.addresses.netz_data, loaded.refused);
    take_address_from_environment("AMPORA_NETZ_WEB_BASE", loaded.addresses.netz_web, loaded.refused);
    return loaded;
}

std::mutex direct_addresses_mutex;

LoadedDirectAddresses& current_direct_addresses()
{
    static LoadedDirectAddresses loaded = direct_addresses_from_environment();
    return loaded;
}

}

DirectAddresses direct_addresses()
{
    std::lock_guard lock(direct_addresses_mutex);
    return current_direct_addresses().addresses;
}

ampora::Result<void> load_direct_addresses()
{
    std::lock_guard lock(direct_addresses_mutex);
    if (const auto& refused = current_direct_addresses().refused)
        return ampora::fail(*refused);
    return {};
}

DirectAddresses testing::replace_direct_addresses(DirectAddresses addresses)
{
    std::lock_guard lock(direct_addresses_mutex);
    return std::exchange(current_direct_addresses().addresses, std::move(addresses));
}

}

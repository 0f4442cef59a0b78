// The national services' addresses of this process.
#include "energy/sources/national_addresses.h"

#include "energy/services/direct_addresses.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#ifndef AMPORA_ENERGINET_API_BASE
#define AMPORA_ENERGINET_API_BASE "https://api.energidataservice.dk"
#endif
#ifndef AMPORA_ELEXON_API_BASE
#define AMPORA_ELEXON_API_BASE "https://data.elexon.co.uk"
#endif
#ifndef AMPORA_ELIA_API_BASE
#define AMPORA_ELIA_API_BASE "https://opendata.elia.be"
#endif
#ifndef AMPORA_FINGRID_API_BASE
#define AMPORA_FINGRID_API_BASE "https://data.fingrid.fi"
#endif
#ifndef AMPORA_NVE_API_BASE
#define AMPORA_NVE_API_BASE "https://biapi.nve.no"
#endif

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

struct LoadedNationalAddresses {
    NationalAddresses addresses;
    std::optional<std::string> refused;
};

LoadedNationalAddresses national_addresses_from_environment()
{
    LoadedNationalAddresses loaded { { AMPORA_ENERGINET_API_BASE, AMPORA_ELEXON_API_BASE, AMPORA_ELIA_API_BASE,
                                         AMPORA_FINGRID_API_BASE, AMPORA_NVE_API_BASE },
        {} };
    take_address_from_environment("AMPORA_ENERGINET_API_BASE", loaded.addresses.energinet_api, loaded.refused);
    take_address_from_environment("AMPORA_ELEXON_API_BASE", loaded.addresses.elexon_api, loaded.refused);
    take_address_from_environment("AMPORA_ELIA_API_BASE", loaded.addresses.elia_api, loaded.refused);
    take_address_from_environment("AMPORA_FINGRID_API_BASE", loaded.addresses.fingrid_api, loaded.refused);
    take_address_from_environment("AMPORA_NVE_API_BASE", loaded.addresses.nve_api, loaded.refused);
    return loaded;
}

std::mutex national_addresses_mutex;

LoadedNationalAddresses& current_national_addresses()
{
    static LoadedNationalAddresses loaded = national_addresses_from_environment();
    return loaded;
}

std::string site_setting(const char* variable, std::string_view fallback)
{
    const char* named = std::getenv(variable);
    return std::string(named && *named ? std::string_view(named) : fallback);
}

}

NationalAddresses national_addresses()
{
    std::lock_guard lock(national_addresses_mutex);
    return current_national_addresses().addresses;
}

ampora::Result<void> load_national_addresses()
{
    std::lock_guard lock(national_addresses_mutex);
    if (const auto& refused = current_national_addresses().refused)
        return ampora::fail(*refused);
    return {};
}

const std::string& energinet_site()
{
    static const std::string site = site_setting("AMPORA_ENERGINET_SITE", "energidataservice.dk");
    return site;
}

const std::string& fingrid_site()
{
    static const std::string site = site_setting("AMPORA_FINGRID_SITE", "data.fingrid.fi");
    return site;
}

NationalAddresses testing::replace_national_addresses(NationalAddresses addresses)
{
    std::lock_guard lock(national_addresses_mutex);
    return std::exchange(current_national_addresses().addresses, std::move(addresses));
}

}

// The national services' addresses of this process.
#include "energy/sources/national_addresses.h"

#include "energy/services/address_book.h"

#include <cstdlib>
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

AddressBook<NationalAddresses>& book()
{
    static AddressBook<NationalAddresses> book {
        { AMPORA_ENERGINET_API_BASE, AMPORA_ELEXON_API_BASE, AMPORA_ELIA_API_BASE, AMPORA_FINGRID_API_BASE,
            AMPORA_NVE_API_BASE },
        {
            { "AMPORA_ENERGINET_API_BASE", &NationalAddresses::energinet_api },
            { "AMPORA_ELEXON_API_BASE", &NationalAddresses::elexon_api },
            { "AMPORA_ELIA_API_BASE", &NationalAddresses::elia_api },
            { "AMPORA_FINGRID_API_BASE", &NationalAddresses::fingrid_api },
            { "AMPORA_NVE_API_BASE", &NationalAddresses::nve_api },
        },
    };
    return book;
}

std::string site_setting(const char* variable, std::string_view fallback)
{
    const char* named = std::getenv(variable);
    return std::string(named && *named ? std::string_view(named) : fallback);
}

}

NationalAddresses national_addresses() { return book().current(); }

ampora::Result<void> load_national_addresses() { return book().check(); }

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
    return book().replace(std::move(addresses));
}

}

// The direct services' addresses of this process.
#include "energy/services/direct_addresses.h"

#include "energy/services/address_book.h"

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

namespace {

AddressBook<DirectAddresses>& book()
{
    static AddressBook<DirectAddresses> book {
        { AMPORA_GIE_AGSI_BASE, AMPORA_GIE_ALSI_BASE, AMPORA_ENTSOE_WEB_BASE, AMPORA_PUBLIC_POWER_BASE,
            AMPORA_ZENTHAL_BASE, AMPORA_NETZ_IDENTITY_BASE, AMPORA_NETZ_DATA_BASE, AMPORA_NETZ_WEB_BASE },
        {
            { "AMPORA_GIE_AGSI_BASE", &DirectAddresses::gie_agsi },
            { "AMPORA_GIE_ALSI_BASE", &DirectAddresses::gie_alsi },
            { "AMPORA_ENTSOE_WEB_BASE", &DirectAddresses::entsoe_web },
            { "AMPORA_PUBLIC_POWER_BASE", &DirectAddresses::public_power },
            { "AMPORA_ZENTHAL_BASE", &DirectAddresses::zenthal },
            { "AMPORA_NETZ_IDENTITY_BASE", &DirectAddresses::netz_identity },
            { "AMPORA_NETZ_DATA_BASE", &DirectAddresses::netz_data },
            { "AMPORA_NETZ_WEB_BASE", &DirectAddresses::netz_web },
        },
    };
    return book;
}

}

DirectAddresses direct_addresses() { return book().current(); }

ampora::Result<void> load_direct_addresses() { return book().check(); }

DirectAddresses testing::replace_direct_addresses(DirectAddresses addresses)
{
    return book().replace(std::move(addresses));
}

}

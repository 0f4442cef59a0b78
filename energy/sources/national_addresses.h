// Where the national data services of the supplemental readings live, and the public pages their
// readings point to. The services are those of the source table; their bases are build settings,
// overridden by the environment at start.
#pragma once

#include "platform/error.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::supplemental {

// Scheme and host of each service by its key in the source table ("energinet", "elia"), no path, no
// trailing slash.
using NationalAddresses = std::map<std::string, std::string, std::less<>>;

// The build's values unless AMPORA_ and a service's build setting (AMPORA_ELIA_API_BASE) name others
// (https, or http to a loopback host).
NationalAddresses national_addresses();
// One service's address; the program stops for a service the source table does not name.
std::string national_address(std::string_view service);
// Fails when the environment names an address that cannot be used (the build's value stands).
[[nodiscard]] ampora::Result<void> load_national_addresses();

// Public web sites named in readings and credits: host names, no scheme. The table names each site by
// its credit placeholder and the variable that overrides it; the program stops for a site it does not name.
const std::string& credit_site(std::string_view placeholder);
inline const std::string& energinet_site() { return credit_site("energinetSite"); }
inline const std::string& fingrid_site() { return credit_site("fingridSite"); }

// The pages a reading's terms point to.
inline constexpr std::string_view elexon_licence_page
    = "https://www.elexon.co.uk/bsc/data/balancing-mechanism-reporting-agent/copyright-licence-bmrs-data/";
inline constexpr std::string_view elia_licence_page = "https://opendata.elia.be/pages/licence/";
inline constexpr std::string_view cc_by_licence_page = "https://creativecommons.org/licenses/by/4.0/";
inline constexpr std::string_view nve_terms_page = "https://api.nve.no/doc/magasinstatistikk";
inline constexpr std::string_view eraa_data_page = "https://www.entsoe.eu/eraa/2025/modelling-data/";
inline constexpr std::string_view desnz_workbook
    = "https://assets.publishing.service.gov.uk/media/6ab54240734e2435f202f060/table_321.xlsx";
inline constexpr std::string_view ogl_page
    = "https://www.nationalarchives.gov.uk/doc/open-government-licence/version/3/";

namespace testing {
// Puts other addresses in place for the process and answers the ones they replace.
NationalAddresses replace_national_addresses(NationalAddresses addresses);
// Every service of the table at `base`.
NationalAddresses every_service_at(const std::string& base);

// Every national service at `base` for one test's life.
class NationalAt {
public:
    explicit NationalAt(const std::string& base)
        : m_previous(replace_national_addresses(every_service_at(base)))
    {
    }
    ~NationalAt() { replace_national_addresses(m_previous); }
    NationalAt(const NationalAt&) = delete;
    NationalAt& operator=(const NationalAt&) = delete;

private:
    NationalAddresses m_previous;
};
}

}

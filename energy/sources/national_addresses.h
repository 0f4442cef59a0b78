// Where the national data services of the supplemental readings live, and the public pages their
// readings point to. The service bases are build settings, overridden by the environment at start.
#pragma once

#include "platform/error.h"

#include <string>

namespace quillon_lib::energy_snapshot::supplemental {

struct NationalAddresses {
    // Scheme and host of each service, no path, no trailing slash.
    std::string energinet_api;
    std::string elexon_api;
    std::string elia_api;
    std::string fingrid_api;
    std::string nve_api;
};

// The build's values unless AMPORA_ENERGINET_API_BASE, AMPORA_ELEXON_API_BASE, AMPORA_ELIA_API_BASE,
// AMPORA_FINGRID_API_BASE or AMPORA_NVE_API_BASE name others (https, or http to a loopback host).
NationalAddresses national_addresses();
// Fails when the environment names an address that cannot be used (the build's value stands).
[[nodiscard]] ampora::Result<void> load_national_addresses();

// Public web sites named in readings and credits: host names, no scheme.
const std::string& energinet_site();
const std::string& fingrid_site();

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

// Every national service at `base` for one test's life.
class NationalAt {
public:
    explicit NationalAt(const std::string& base)
        : m_previous(replace_national_addresses({ base, base, base, base, base }))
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

// Zone EIC codes, built in: the platform's area list changes rarely and the companion must run offline of it.
// Source: the ENTSO-E Transparency Platform's "Area List with Energy Identification Code (EIC)"
// (bidding-zone entries, BZN); every code was checked against two independent published copies of it.
#include "companion/zone_codes.h"

#include <array>

namespace ampora::companion {

namespace {

constexpr std::array<ZoneCode, 42> zone_code_table { {
    { "AT", "10YAT-APG------L" },
    { "BE", "10YBE----------2" },
    { "BG", "10YCA-BULGARIA-R" },
    { "CH", "10YCH-SWISSGRIDZ" },
    { "CZ", "10YCZ-CEPS-----N" },
    { "DE-LU", "10Y1001A1001A82H" },
    { "DK1", "10YDK-1--------W" },
    { "DK2", "10YDK-2--------M" },
    { "EE", "10Y1001A1001A39I" },
    { "ES", "10YES-REE------0" },
    { "FI", "10YFI-1--------U" },
    { "FR", "10YFR-RTE------C" },
    { "GR", "10YGR-HTSO-----Y" },
    { "HR", "10YHR-HEP------M" },
    { "HU", "10YHU-MAVIR----U" },
    { "IT-NORTH", "10Y1001A1001A73I" },
    { "IT-CNORTH", "10Y1001A1001A70O" },
    { "IT-CSOUTH", "10Y1001A1001A71M" },
    { "IT-SOUTH", "10Y1001A1001A788" },
    { "IT-Calabria", "10Y1001C--00096J" },
    { "IT-Sardinia", "10Y1001A1001A74G" },
    { "IT-Sicily", "10Y1001A1001A75E" },
    { "LT", "10YLT-1001A0008Q" },
    { "LV", "10YLV-1001A00074" },
    { "NL", "10YNL----------L" },
    { "NO1", "10YNO-1--------2" },
    { "NO2", "10YNO-2--------T" },
    { "NO3", "10YNO-3--------J" },
    { "NO4", "10YNO-4--------9" },
    { "NO5", "10Y1001A1001A48H" },
    { "PL", "10YPL-AREA-----S" },
    { "PT", "10YPT-REN------W" },
    { "RO", "10YRO-TEL------P" },
    { "RS", "10YCS-SERBIATSOV" },
    { "SE1", "10Y1001A1001A44P" },
    { "SE2", "10Y1001A1001A45N" },
    { "SE3", "10Y1001A1001A46L" },
    { "SE4", "10Y1001A1001A47J" },
    { "SI", "10YSI-ELES-----O" },
    { "SK", "10YSK-SEPS-----K" },
    { "UA-BEI", "10YUA-WEPS-----0" },
    { "UA-IPS", "10Y1001C--000182" },
} };

constexpr std::array<std::string_view, 28> zone_country_table { "AT", "BE", "BG", "CH", "CZ", "DE", "DK", "EE", "ES",
    "FI", "FR", "GR", "HR", "HU", "IT", "LT", "LU", "LV", "NL", "NO", "PL", "PT", "RO", "RS", "SE", "SI", "SK", "UA" };

}

std::span<const ZoneCode> zone_codes() { return zone_code_table; }

std::optional<std::string_view> eic_of(std::string_view zone)
{
    for (const auto& code : zone_code_table) {
        if (code.zone == zone) {
            return code.eic;
        }
    }
    return std::nullopt;
}

std::span<const std::string_view> zone_countries() { return zone_country_table; }

}

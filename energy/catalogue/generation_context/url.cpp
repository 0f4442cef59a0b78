// Building generation-context addresses.
#include "energy/catalogue/generation_context/url.h"

#include "energy/records/dated.h"
#include "energy/services/direct_addresses.h"

#include <algorithm>

namespace quillon_lib::generation_context {

ampora::Result<std::string> url(std::string_view country, std::string_view day, const ampora::Clock& clock)
{
    TRY(energy_snapshot::dated::validate_requested_day(day, clock));
    bool letters = country.size() == 2 && std::ranges::all_of(country, [](char c) { return c >= 'a' && c <= 'z'; });
    if (!letters || country == "eu")
        return ampora::fail("Choose a supported country.", ampora::ErrorKind::InvalidInput);
    std::string address = energy_snapshot::direct_addresses().public_power;
    address += "/v2/public_power?country=";
    address += country;
    address += "&start=";
    address += day;
    address += "T00%3A00%3A00Z&end=";
    address += day;
    address += "T23%3A59%3A59Z";
    return address;
}

}

// The registered bidding zones of each country, as the board registry's zones name the countries they serve.
#include "energy/sources/registered_zones.h"

#include "energy/sources/board_registry.h"

#include <map>
#include <vector>

namespace quillon_lib::energy_snapshot::generation {

std::span<const std::string_view> registered_zones(std::string_view code)
{
    // Never destroyed, like the registry whose texts it holds.
    static const auto* const by_country = [] {
        auto* zones_of = new std::map<std::string_view, std::vector<std::string_view>, std::less<>>();
        for (const auto& zone : zone_codes()) {
            for (const auto country : zone.countries) {
                (*zones_of)[country].push_back(zone.zone);
            }
        }
        return zones_of;
    }();
    const auto found = by_country->find(code);
    if (found == by_country->end()) {
        return {};
    }
    return found->second;
}

}

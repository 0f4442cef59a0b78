// The ENTSO-E bidding zones registered for each country, as generation and price figures count them.
#pragma once

#include <span>
#include <string_view>

namespace quillon_lib::energy_snapshot::generation {

// The zones of a two-letter upper-case code ("DE" and "LU" share "DE-LU"); empty for any other text.
std::span<const std::string_view> registered_zones(std::string_view country_code);

}

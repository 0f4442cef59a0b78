// The EIC area codes of the registered bidding zones, as the ENTSO-E API guide lists them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ampora::companion {

struct ZoneCode {
    std::string_view zone;
    std::string_view eic;
};

// Every registered zone once, in a fixed order.
[[nodiscard]] std::span<const ZoneCode> zone_codes();

[[nodiscard]] std::optional<std::string_view> eic_of(std::string_view zone);

// Countries that have registered zones, in a fixed order.
[[nodiscard]] std::span<const std::string_view> zone_countries();

}

// ENTSO-E production types (PSR types): which count as renewable and which fuel group each is shown in.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace ampora::companion {

// Biomass, geothermal, run-of-river, reservoir, marine, other renewable, solar, offshore and onshore wind;
// pumped storage and waste are not counted.
inline constexpr std::array<std::string_view, 9> renewable_types { "B01", "B09", "B11", "B12", "B13", "B15", "B16",
    "B18", "B19" };
inline constexpr std::string_view gas_fired_type = "B04";

[[nodiscard]] inline bool is_renewable(std::string_view type)
{
    return std::ranges::find(renewable_types, type) != renewable_types.end();
}

// The board's fuel groups in display order.
inline constexpr std::array<std::string_view, 8> fuel_groups { "nuclear", "hydro", "coal", "oil", "gas", "other",
    "wind", "solar" };

// Lignite, hard coal and peat are coal; coal-derived gas is gas-fired; oil shale is oil; pumped storage
// is hydro; biomass, geothermal, marine, waste, storage and anything unlisted are other.
[[nodiscard]] inline std::string_view fuel_group(std::string_view type)
{
    struct Grouped {
        std::string_view type;
        std::string_view group;
    };
    static constexpr std::array<Grouped, 15> table { {
        { "B02", "coal" },
        { "B03", "gas" },
        { "B04", "gas" },
        { "B05", "coal" },
        { "B06", "oil" },
        { "B07", "oil" },
        { "B08", "coal" },
        { "B10", "hydro" },
        { "B11", "hydro" },
        { "B12", "hydro" },
        { "B14", "nuclear" },
        { "B16", "solar" },
        { "B18", "wind" },
        { "B19", "wind" },
        { "B20", "other" },
    } };
    for (const auto& entry : table) {
        if (entry.type == type) {
            return entry.group;
        }
    }
    return "other";
}

}

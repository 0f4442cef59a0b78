// Energinet's public data service: the hourly production and exchange of DK1 and DK2 summed by UTC
// day, and the day's balancing gas prices.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view energinet_key = "energinet";
inline constexpr std::string_view energinet_name = "Energinet · Generation and exchange";
inline constexpr std::string_view energinet_gas_key = "energinetGas";
inline constexpr std::string_view energinet_gas_name = "Energinet · Balancing gas prices";

// The 39 readings of DK1, DK2 and DK from one answer page; the first fault refuses the whole page.
[[nodiscard]] ampora::Result<std::vector<Reading>> dk_readings(
    const Request& request, const ampora::json::Value& answer, std::string_view retrieved_at);

// The electricity worker of the supplemental load.
[[nodiscard]] std::vector<SourceResponse> energinet_worker(std::string_view day);

namespace dk_gas {

// The balancing price request of the gas day, or "Invalid gas day.".
[[nodiscard]] ampora::Result<std::string> url(std::chrono::year_month_day day);

// The three prices of the gas day, none before 06:00 Copenhagen time on that day, or the fault.
[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

// The three prices read from the service's answer.
[[nodiscard]] ampora::Result<std::vector<Reading>> readings(
    std::chrono::year_month_day day, const ampora::json::Value& answer, const ampora::Clock& clock);

// The gas worker of the supplemental load.
[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day, const ampora::Clock& clock);

}

}

// The requested day read straight from ENTSO-E by the companion's day mode, when the person has a
// key for it.
#pragma once

#include "energy/snapshot/entsoe_capture.h"
#include "energy/snapshot/entsoe_process.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace quillon_lib::energy_snapshot::dated {

inline constexpr std::string_view companion_missing_text = "Could not locate the direct ENTSO-E provider.";
inline constexpr std::string_view invalid_answer_text = "The direct ENTSO-E provider returned an invalid response.";

// Nothing without an ENTSO-E key (no child starts); otherwise the companion's answer for `day`
// and `scope` ("all", "prices", "generationWeek" or "electricity"), or a capture holding only the
// warning that says why there is none. Blocks until the companion has ended; `progress` is called
// on this thread.
[[nodiscard]] std::optional<EntsoeCapture> direct_entsoe(std::string_view day, std::string_view scope,
    const entsoe_process::ProgressCallback& progress,
    std::chrono::milliseconds idle_limit = entsoe_process::day_idle_limit);

}

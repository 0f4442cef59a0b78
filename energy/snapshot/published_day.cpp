// Asking the data proxy for its latest complete electricity day.
#include "energy/snapshot/published_day.h"

#include "energy/records/dated.h"
#include "energy/services/fetch.h"

namespace quillon_lib::energy_snapshot {

ampora::Result<std::string> published_electricity_day(const ampora::Clock& clock)
{
    ElectricityStatus status = TRY(fetch<ElectricityStatus>("entsoe/status"));
    if (!status.latestCompleteDay)
        return ampora::fail("The publisher has no completed electricity day yet.");
    TRY(dated::validate_requested_day(*status.latestCompleteDay, clock));
    return std::move(*status.latestCompleteDay);
}

}

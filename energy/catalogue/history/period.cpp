// The period checks both reading-history commands make.
#include "energy/catalogue/history/period.h"

#include "energy/records/dated.h"

namespace quillon_lib::library::energy::history {

// Validates both ends of a period as days, then its earliest start and its length, and returns the
// first failure.
ampora::Result<Period> checked_period(
    std::string_view from, std::string_view to, const ampora::Clock& clock, std::optional<std::string_view> earliest)
{
    auto first = TRY(energy_snapshot::dated::validate_requested_day(from, clock));
    auto last = TRY(energy_snapshot::dated::validate_requested_day(to, clock));
    if (earliest && from < *earliest)
        return ampora::fail("Choose " + std::string(*earliest) + " or later for this source.");
    // The difference is one less than the days covered: equal ends give 0, one day, and 89 is the
    // ninetieth.
    auto span = (last - first).count();
    if (span < 0 || span > 89)
        return ampora::fail("Choose a period of 1 to 90 days.");
    return Period { std::string(from), std::string(to) };
}

}

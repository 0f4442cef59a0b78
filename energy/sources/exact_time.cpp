// Instants read from a record's RFC 3339 members.
#include "energy/sources/exact_time.h"

#include "platform/time/utc.h"

namespace quillon_lib::energy_snapshot::supplemental {

std::optional<UtcTime> instant_member(const ampora::json::Value& record, std::string_view key)
{
    auto found = record.find(key);
    if (found == record.end() || !found->is_string())
        return std::nullopt;
    auto parsed = ampora::utc::parse_rfc3339(found->get_ref<const std::string&>());
    if (!parsed)
        return std::nullopt;
    return UtcTime(std::chrono::duration_cast<std::chrono::nanoseconds>(parsed->time_since_epoch()));
}

}

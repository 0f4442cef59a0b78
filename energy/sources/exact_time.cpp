// The fewest exact fraction digits of an instant.
#include "energy/sources/exact_time.h"

#include "platform/time/utc.h"

namespace quillon_lib::energy_snapshot::supplemental {

std::string exact_rfc3339(std::chrono::system_clock::time_point moment, std::string_view offset)
{
    using namespace std::chrono;
    auto in_second = duration_cast<nanoseconds>(moment - floor<seconds>(moment)).count();
    int digits = in_second == 0 ? 0 : in_second % 1000000 == 0 ? 3 : in_second % 1000 == 0 ? 6 : 9;
    std::string text = ampora::utc::format_rfc3339(moment, digits);
    text.pop_back();
    text += offset;
    return text;
}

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

// Day windows through the system's time-zone database (g++ 12 has no chrono zones of its own).
#include "energy/sources/utc_bounds.h"

#include "platform/time/utc.h"

#include <date/tz.h>

#include <exception>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

ampora::Result<UtcTime> local_midnight(const date::time_zone& zone, std::chrono::year_month_day date)
{
    if (!date.ok())
        return ampora::fail("Day is outside the reporting period.");
    auto days = std::chrono::sys_days(date).time_since_epoch();
    date::local_seconds local { std::chrono::duration_cast<std::chrono::seconds>(days) };
    date::local_info info = zone.get_info(local);
    // Unique, skipped or repeated: the first offset is the one in force before any change.
    auto instant = std::chrono::sys_seconds { (local - info.first.offset).time_since_epoch() };
    auto back = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(instant));
    if (!back.ok())
        return ampora::fail("Day is outside the reporting period.");
    return UtcTime(instant);
}

}

ampora::Result<std::chrono::year_month_day> calendar_day(std::string_view text)
{
    auto day = TRY(ampora::utc::parse_day(text));
    return std::chrono::year_month_day(day);
}

ampora::Result<std::pair<UtcTime, UtcTime>> utc_bounds(std::chrono::year_month_day date, std::string_view zone_name)
{
    try {
        const date::time_zone* zone = date::locate_zone(zone_name);
        UtcTime start = TRY(local_midnight(*zone, date));
        auto next = std::chrono::year_month_day(std::chrono::sys_days(date) + std::chrono::days(1));
        if (!next.ok() || next.year() > std::chrono::year::max() || !date.ok())
            return ampora::fail("Invalid end date.");
        UtcTime end = TRY(local_midnight(*zone, next));
        return std::pair { start, end };
    } catch (const std::exception& error) {
        return ampora::fail(error.what());
    }
}

}

// Naming the kept copy of a damaged file by the time it was found.
#include "library/files/damaged_name.h"

#include "platform/time/utc.h"

#include <algorithm>
#include <chrono>

namespace quillon_lib::library::files {

std::string kept_name(std::string_view stem, std::string_view why)
{
    std::string stamp = ampora::utc::format_rfc3339(std::chrono::system_clock::now(), 3);
    // A time of 08:15:30.250 becomes 08-15-30.250, and the result ends in "08-15-30.250.json".
    std::ranges::replace(stamp, ':', '-');
    return std::string(stem) + "." + std::string(why) + "-" + stamp + ".json";
}

std::string damaged_name(std::string_view stem) { return kept_name(stem, "damaged"); }

bool damaged_name_of(std::string_view name, std::string_view stem)
{
    // 14 is the 9 characters of ".damaged-" plus the 5 of ".json", so something must stand between
    // them. That it is a time is not checked.
    return name.size() > stem.size() + 14 && name.starts_with(stem) && name.substr(stem.size()).starts_with(".damaged-")
        && name.ends_with(".json");
}

}

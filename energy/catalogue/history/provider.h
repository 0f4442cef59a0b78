// Provider reading ranges: series of one area and period asked of the data proxy, kept as range
// files in the energy project so a repeated request within the hour, or one while the proxy is down,
// is answered from disk.
#pragma once

#include "energy/catalogue/history/period.h"
#include "energy/hourly/served_day.h"
#include "library/files/dir.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::library::energy::history {

enum class Provider { Agsi, Alsi, ZonePower, CountryPower, ZonePrice, CountryPrice };

// "agsi", "alsi", "zone-power", "country-power", "zone-price", "country-price".
[[nodiscard]] std::string_view provider_name(Provider provider);

inline constexpr uint64_t range_limit = 2'097'152;
inline constexpr uint64_t range_folder_limit = 16'777'216;
// Range files kept besides the one being saved.
inline constexpr size_t other_ranges_kept = 31;
inline constexpr std::chrono::seconds range_freshness { 3600 };

struct Route {
    // "<provider>-<area>-<from>-<to>.json" in the range folder.
    std::string file_name;
    // Below the data proxy's base.
    std::string path;
};

// A reading's area or place: 1 to 20 ASCII letters, digits or "-", else "Invalid reporting area.".
[[nodiscard]] ampora::Result<void> checked_area(std::string_view area);

// Checks the days, the provider's earliest day, the 1-to-90-day period and the area (1 to 20 ASCII
// letters, digits or "-"), in that order.
[[nodiscard]] ampora::Result<Route> route(
    Provider provider, std::string_view area, std::string_view from, std::string_view to, const ampora::Clock& clock);

// ".request-<n>", n from 0 to 7 by the SHA-256 of the range file name: requests in one slot wait
// for each other.
[[nodiscard]] std::string cache_slot(std::string_view file_name);

struct CachedRange {
    ampora::json::Value value;
    // Written less than an hour ago and not in the future.
    bool fresh = false;
};

// The saved range; none when it is missing, too large, unreadable or not an object.
[[nodiscard]] std::optional<CachedRange> cached_range(
    const files::Dir& folder, std::string_view file_name, const ampora::Clock& clock);

// Saves a range under the range folder's lock, first sweeping leftovers and evicting the oldest
// ranges beyond 31 others or 16 MiB in all.
[[nodiscard]] ampora::Result<void> publish_range(
    const files::Dir& folder, std::string_view file_name, std::string_view bytes);

using energy_hourly::ProxyFetch;

// One range request under the slot's lock: a fresh saved range, else the proxy's checked answer
// (saved), else (without refresh) the older saved range marked "amporaCacheFallback".
[[nodiscard]] ampora::Result<ampora::json::Value> range_request(const files::Dir& range_folder,
    const files::Dir& slot_folder, Provider provider, std::string_view place, const Route& route, bool refresh,
    const ampora::Clock& clock, const ProxyFetch& fetch);

}

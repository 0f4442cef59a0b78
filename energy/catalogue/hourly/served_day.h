// The stored hourly day the page and the agent ask for, fetched from the data proxy when missing.
#pragma once

#include "energy/catalogue/hourly/hourly_day.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quillon_lib::energy_hourly {

// One data-proxy path's answer as JSON; the real one is the snapshot model's client.
using ProxyFetch = std::function<ampora::Result<ampora::json::Value>(std::string_view path)>;
[[nodiscard]] ProxyFetch proxy_fetch();

enum class Refresh { No, Yes };

// The stored day with readings, or (when there is none or on Refresh::Yes) the proxy's board merged
// into the store; nothing when neither has readings. A day after the clock's today is refused.
[[nodiscard]] ampora::Result<std::optional<HourlyDay>> hourly_day(const std::filesystem::path& folder,
    std::string_view day, Refresh refresh, const ampora::Clock& clock, const ProxyFetch& fetch);

}

// The stored hourly day the page and the agent ask for, fetched from the data proxy when missing.
#pragma once

#include "energy/hourly/hourly_day.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/application.h"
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

// The store folder of the running program, under its application data; fails with "Ampora could
// not find its data folder." when that folder is unknown.
[[nodiscard]] ampora::Result<std::filesystem::path> store_dir(const ampora::shell::Application& app);

// The day served from the running program's store and the data proxy, as `energy_hourly_day`
// answers it; a failure no sentence foresaw is "Could not read the hourly readings.". Blocking.
[[nodiscard]] ampora::Result<std::optional<HourlyDay>> hourly_day(
    const ampora::shell::Application& app, std::string_view day, Refresh refresh);

}

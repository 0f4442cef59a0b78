// The hourly store: one JSON file per UTC day under the application data folder, replaced whole.
#pragma once

#include "energy/hourly/hourly_day.h"
#include "platform/error.h"
#include "platform/time/clock.h"
#include "platform/time/utc.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_hourly {

// "<application data>/Hourly"; created on the first write.
[[nodiscard]] std::filesystem::path store_dir(const std::filesystem::path& app_data);

// Exactly "YYYY-MM-DD"; never compared with today.
[[nodiscard]] ampora::Result<ampora::utc::Day> parse_day(std::string_view text);

// The clock's time as RFC 3339 in UTC with milliseconds.
[[nodiscard]] std::string now(const ampora::Clock& clock);

// The stored day, or nothing when it has no file. A damaged file or one of another day fails.
[[nodiscard]] ampora::Result<std::optional<HourlyDay>> read(const std::filesystem::path& folder, std::string_view day);

// Merges the day into its stored file and gives what was written. Writers in this process queue on
// a mutex, and every process on a lock on the folder, so each merge sees the previous one's file.
// Removes the temporaries of writes killed before their rename, unless a write is under way: a
// start-up step, run before anything writes there.
void sweep_temporaries(const std::filesystem::path& folder);

[[nodiscard]] ampora::Result<HourlyDay> merge_into(const std::filesystem::path& folder, const HourlyDay& fresh);

// Whether the day may still change: today or later, or after the last complete day when one is known.
[[nodiscard]] bool incomplete_day(
    std::string_view day, std::optional<std::string_view> bound, const ampora::Clock& clock);

}

// The live day-ahead price service's client: the latest per-zone summary for the settings page and
// one zone's 24 hourly prices of a UTC day for a capture. Every request is one curl child that
// reads the key's authorisation header from its standard input.
#pragma once

#include "energy/sources/supplemental_load.h"
#include "energy/sources/zenthal_zone.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/time/clock.h"
#include "platform/time/utc.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::zenthal {

inline constexpr size_t answer_limit = 524288;
inline constexpr std::string_view unreachable_text = "Cannot reach zenthal. Try again later.";

// One entry of a prices answer; `ts` already in UTC.
struct Hour {
    std::chrono::system_clock::time_point ts;
    ampora::json::Value price;
    std::string currency;
};

// The prices endpoint's answer.
struct Prices {
    std::string zone;
    std::string country;
    std::string unit;
    ampora::utc::Day from;
    ampora::utc::Day to;
    std::vector<Hour> hours;
};

struct SummaryRow {
    std::string zone;
    ampora::json::Value avgPriceEur;
};

// The latest-summary endpoint's answer.
struct Summary {
    std::string date;
    std::vector<SummaryRow> zones;
};

// The reply of zenthal_latest_prices: zones in ascending byte order of their codes.
struct LatestPrices {
    std::string day;
    std::string retrievedAt;
    std::map<std::string, std::optional<double>> zones;

    ampora::json::Value to_json() const;
};

// Entry h is the EUR/MWh price of the UTC hour starting h:00; none when not reported.
using HourlyDay = std::array<std::optional<double>, 24>;

// Records of the service's answers; anything missing or of another type is unreadable.
[[nodiscard]] ampora::Result<Prices> read_prices(const ampora::json::Value& value);
[[nodiscard]] ampora::Result<Summary> read_summary(const ampora::json::Value& value);

// One authorised GET of the service: the 200 answer's JSON body, or the sentence for the failure.
[[nodiscard]] ampora::Result<ampora::json::Value> fetch(std::string_view url);

// A price as the service writes it: null, a number or a decimal text.
[[nodiscard]] ampora::Result<std::optional<double>> price(const ampora::json::Value& value);

// "<base>/api/v1/prices?zone={code}&from={day}&to={day}"
[[nodiscard]] std::string prices_url(ampora::utc::Day day, const Zone& zone);

// The checked hourly prices of one zone and UTC day from a prices answer.
[[nodiscard]] ampora::Result<HourlyDay> hourly_prices(const Prices& prices, ampora::utc::Day day, const Zone& zone);

// Requests and checks the prices of one zone for one UTC day. Blocks.
[[nodiscard]] ampora::Result<HourlyDay> dated(ampora::utc::Day day, const Zone& zone);

[[nodiscard]] ampora::Result<LatestPrices> summary(const Summary& summary, const ampora::Clock& clock);

// The command's job: the latest summary, requested and read. Blocks.
[[nodiscard]] ampora::Result<LatestPrices> latest_prices(const ampora::Clock& clock);

// The capture's live-price worker: one answer holding the day's mean-price reading or the error.
[[nodiscard]] std::vector<energy_snapshot::supplemental::SourceResponse> live_price_worker(
    const Zone& zone, ampora::utc::Day day, const ampora::Clock& clock);

}

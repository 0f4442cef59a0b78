// Fingrid's open-data dataset 124: Finland's electricity consumption of one UTC day, asked with the
// person's API key.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "energy/sources/supplemental_load.h"
#include "platform/error.h"
#include "platform/time/clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

inline constexpr std::string_view fingrid_key = "fingrid";
inline constexpr std::string_view fingrid_name = "Fingrid · Dataset 124";

namespace fingrid {

// The largest answer body accepted.
inline constexpr size_t answer_limit = 1048576;

struct Interval {
    uint64_t datasetId = 0;
    UtcTime start;
    UtcTime end;
    // MWh/h; none when the service gave null or nothing.
    std::optional<double> value;
};

struct Pagination {
    uint64_t total = 0;
    std::optional<uint64_t> nextPage;
};

struct Response {
    std::vector<Interval> data;
    Pagination pagination;
};

// The day's data request, or "Invalid end date.".
[[nodiscard]] ampora::Result<std::string> url(std::chrono::year_month_day day);

// Looks the key up, asks the service and answers none or the day's reading.
[[nodiscard]] ampora::Result<std::vector<Reading>> load(
    std::chrono::year_month_day day, const ampora::Clock& clock = ampora::Clock::system());

// curl's standard output: the body, a newline and the HTTP status.
[[nodiscard]] ampora::Result<Response> parse_http(std::string_view output);

// None, or the day's consumption reading from a complete answer.
[[nodiscard]] ampora::Result<std::vector<Reading>> reading(std::chrono::year_month_day day, const Response& response,
    std::string_view url, const ampora::Clock& clock = ampora::Clock::system());

[[nodiscard]] std::vector<SourceResponse> worker(std::string_view day);

}

}

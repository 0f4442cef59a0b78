// The common body of a source worker that answers once per day: the day read, the source URL
// formed when it can be, then the loader's readings or its message.
#pragma once

#include "energy/sources/supplemental_cells.h"
#include "energy/sources/supplemental_load.h"
#include "platform/json/json.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillon_lib::energy_snapshot::supplemental {

using DayUrl = std::function<ampora::Result<std::string>(std::chrono::year_month_day)>;
using DayLoader = std::function<ampora::Result<std::vector<Reading>>(std::chrono::year_month_day)>;

[[nodiscard]] std::vector<SourceResponse> day_worker(
    std::string_view day, std::string_view key, std::string_view name, const DayUrl& url, const DayLoader& load);

// The body of an hourly source: its request for the day, one public download of the request's URL,
// then the readings of the answer, stamped with the time it arrived.
using RequestOf = std::function<ampora::Result<Request>(std::chrono::year_month_day)>;
using AnswerReader
    = std::function<ampora::Result<std::vector<Reading>>(const Request&, const ampora::json::Value&, std::string_view)>;

[[nodiscard]] std::vector<SourceResponse> request_worker(std::string_view day, std::string_view key,
    std::string_view name, const RequestOf& request_of, const AnswerReader& read);

}

// Hourly cells of the supplemental sources: the revision-aware store of one hour's columns, the
// request a source is built from, the day's reading formed from its hours, and the country filter.
#pragma once

#include "energy/records/supplemental_reading.h"
#include "platform/error.h"

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::energy_snapshot::supplemental {

struct Cell {
    // The provider gave a finite number.
    bool present = false;
    double value = 0;
    // Order of the data revision the row belongs to: larger is later.
    __int128 revision = 0;
    std::string revisionText;
};

// One hour of one area: column name to cell.
using HourCells = std::map<std::string, Cell, std::less<>>;
// The hours of one area's day, in order.
using HourList = std::vector<HourCells>;

// Keeps the latest revision of a column; two disagreeing cells of one revision leave it unusable.
void record(HourCells& hour, std::string_view column, Cell cell);

using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

struct Request {
    std::string day;
    std::string url;
    std::string_view source;
    std::string_view basis;
    std::string_view note;
    std::string_view termsUrl;
    // The day's window; rows outside it are the source's to ignore.
    UtcTime start;
    UtcTime end;

    // Energinet's production and exchange of the UTC day, asked for in Copenhagen time.
    [[nodiscard]] static ampora::Result<Request> energinet(std::chrono::year_month_day day);
    // Elexon's FUELHH publications of the London settlement day and 90 minutes after it.
    [[nodiscard]] static ampora::Result<Request> elexon(std::chrono::year_month_day day);

    // The day's reading from the hours where every area has every column.
    [[nodiscard]] Reading reading(std::string_view place, std::string_view metric, std::string_view label,
        std::span<const HourList> areas, std::span<const std::string> columns, std::string_view retrieved_at) const;
};

// Whether the reading belongs to the two-letter country `country`.
[[nodiscard]] bool in_country(const Reading& reading, std::string_view country);

}

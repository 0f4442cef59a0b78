// The quarter's row, found from the table's end, as two prices in £/MWh of fuel.
#include "energy/sources/fuel_prices.h"

#include "energy/sources/built_in_tables.h"
#include "energy/sources/day_worker.h"
#include "energy/sources/national_addresses.h"
#include "platform/time/utc.h"

#include <array>
#include <ranges>

namespace quillon_lib::energy_snapshot::supplemental::desnz {

namespace {

namespace chr = std::chrono;

struct FuelColumn {
    std::string_view metric;
    std::string_view label;
    size_t column;
};

constexpr std::array<FuelColumn, 2> fuel_columns { {
    { "gasFuelPrice", "Natural gas purchase price", 1 },
    { "oilFuelPrice", "Oil purchase price", 2 },
} };

constexpr std::string_view invalid_fuel_table = "The bundled DESNZ fuel table is invalid.";

}

ampora::Result<std::vector<Reading>> load(chr::year_month_day day, const ampora::Clock& clock)
{
    const std::string day_text = ampora::utc::format_day(chr::sys_days(day));
    auto table = csv::lines(desnz_fuel_table());
    std::optional<std::vector<std::string_view>> selected;
    for (size_t at = table.size(); at-- > 1;) {
        if (table[at].find(',') == std::string_view::npos)
            continue;
        auto fields = csv::fields(table[at]);
        if (fields.front() <= day_text) {
            selected = std::move(fields);
            break;
        }
    }
    if (!selected)
        return std::vector<Reading> {};
    auto quarter_end = ampora::utc::parse_day(selected->front());
    if (!quarter_end)
        return ampora::fail(std::string(invalid_fuel_table));
    chr::year_month_day end_date { *quarter_end };
    unsigned month = static_cast<unsigned>(end_date.month());
    unsigned quarter = (month - 1) / 3 + 1;
    chr::year_month_day quarter_start = end_date.year() / chr::month(month > 2 ? month - 2 : 1) / 1;
    const std::string retrieved_at = ampora::utc::format_rfc3339(clock.now(), 3);
    const std::string basis = std::to_string(static_cast<int>(end_date.year())) + " Q" + std::to_string(quarter) + " · "
        + ampora::utc::format_day(chr::sys_days(quarter_start)) + " through " + std::string(selected->front())
        + " · quarterly average";
    std::vector<Reading> readings;
    for (const FuelColumn& fuel : fuel_columns) {
        if (selected->size() <= fuel.column)
            return ampora::fail(std::string(invalid_fuel_table));
        std::string_view field = (*selected)[fuel.column];
        Reading reading;
        if (!field.empty()) {
            auto pence = csv::number(field);
            if (!pence)
                return ampora::fail(std::string(invalid_fuel_table));
            reading.value = *pence * 10;
            reading.present = 1;
        }
        reading.source = std::string(desnz_key);
        reading.place = "GB";
        reading.metric = std::string(fuel.metric);
        reading.label = std::string(fuel.label);
        reading.unit = "£/MWh of fuel";
        reading.day = std::string(selected->front());
        reading.basis = basis;
        reading.expected = 1;
        reading.revisions = { std::string(edition) };
        reading.url = std::string(desnz_workbook);
        reading.termsUrl = std::string(ogl_page);
        reading.retrievedAt = retrieved_at;
        reading.note = "Nominal fuel purchase price paid by major UK power producers. The bundled edition supplies "
                       "the most recent completed quarter it covers through the requested day. Ampora converts "
                       "pence/kWh to £/MWh of fuel input.";
        readings.push_back(std::move(reading));
    }
    return readings;
}

std::vector<SourceResponse> worker(std::string_view day)
{
    return day_worker(
        day, desnz_key, desnz_name,
        [](chr::year_month_day) -> ampora::Result<std::string> { return std::string(desnz_workbook); },
        [](chr::year_month_day parsed) { return load(parsed); });
}

}

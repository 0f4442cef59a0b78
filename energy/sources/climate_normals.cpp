// Rows of the day's month, three metrics each, in table order.
#include "energy/sources/climate_normals.h"

#include "energy/sources/built_in_tables.h"
#include "energy/sources/day_worker.h"
#include "energy/sources/national_addresses.h"
#include "platform/time/utc.h"

#include <array>

namespace quillon_lib::energy_snapshot::supplemental::pecd {

namespace {

namespace chr = std::chrono;

struct ClimateMetric {
    std::string_view metric;
    std::string_view label;
    std::string_view unit;
    // Columns of the mean and of its hour count.
    size_t mean;
    size_t hours;
};

constexpr std::array<ClimateMetric, 3> climate_metrics { {
    { "temperature2m", "Mean air temperature at 2 m", "°C", 3, 4 },
    { "solarIrradiance", "Mean solar irradiance", "W/m²", 5, 6 },
    { "windSpeed10m", "Mean wind speed at 10 m", "m/s", 7, 8 },
} };

constexpr std::array<std::string_view, 12> month_names { "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December" };

constexpr std::string_view invalid_table = "The bundled Copernicus climate table is invalid.";

}

ampora::Result<std::vector<Reading>> load(chr::year_month_day day, const ampora::Clock& clock)
{
    const unsigned month = static_cast<unsigned>(day.month());
    if (!day.ok() || month < 1 || month > 12)
        return std::vector<Reading> {};
    chr::year_month_day month_end { chr::year(2020) / day.month() / chr::last };
    if (chr::sys_days(day) < chr::sys_days(month_end))
        return std::vector<Reading> {};
    const std::string retrieved_at = ampora::utc::format_rfc3339(clock.now(), 3);
    const std::string_view month_name = month_names[month - 1];
    const std::string month_text = std::to_string(month);
    const std::string day_text = ampora::utc::format_day(chr::sys_days(month_end));
    std::vector<Reading> readings;
    for (std::string_view line : csv::lines(pecd_normals_table())) {
        auto fields = csv::fields(line);
        if (fields.front() != month_text)
            continue;
        if (fields.size() < 9)
            return ampora::fail(std::string(invalid_table));
        auto expected = csv::count(fields[2]);
        if (!expected)
            return ampora::fail(std::string(invalid_table));
        for (const ClimateMetric& metric : climate_metrics) {
            std::optional<double> mean;
            if (!fields[metric.mean].empty()) {
                mean = csv::number(fields[metric.mean]);
                if (!mean)
                    return ampora::fail(std::string(invalid_table));
            }
            auto hours = csv::count(fields[metric.hours]);
            if (!hours)
                return ampora::fail(std::string(invalid_table));
            Reading reading;
            reading.source = std::string(pecd_key);
            reading.place = std::string(fields[1]);
            reading.metric = std::string(metric.metric);
            reading.label = std::string(metric.label);
            reading.value = mean;
            reading.unit = std::string(metric.unit);
            reading.day = day_text;
            reading.basis
                = std::string(month_name) + " climate normal · 1991–2020 · PECD onshore zone " + std::string(fields[1]);
            reading.present = *hours;
            reading.expected = *expected;
            reading.revisions = { "ERAA 2025 historical weather archive" };
            reading.url = std::string(eraa_data_page);
            reading.termsUrl = std::string(cc_by_licence_page);
            reading.retrievedAt = retrieved_at;
            reading.note = "Historical reference for " + std::string(month_name)
                + ". Each available ERA5 reanalysis hour in that month from 1991 through 2020 has equal weight.";
            readings.push_back(std::move(reading));
        }
    }
    return readings;
}

std::vector<SourceResponse> worker(std::string_view day)
{
    return day_worker(
        day, pecd_key, pecd_name,
        [](chr::year_month_day) -> ampora::Result<std::string> { return std::string(eraa_data_page); },
        [](chr::year_month_day parsed) { return load(parsed); });
}

}

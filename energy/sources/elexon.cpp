// FUELHH publications of one settlement day, latest publication first, summed as MW × 0.5 h.
#include "energy/sources/elexon.h"

#include "energy/sources/day_worker.h"
#include "energy/sources/exact_time.h"
#include "energy/sources/fetch_public.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/utc_bounds.h"
#include "platform/time/utc.h"

#include <array>
#include <cmath>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

using namespace std::chrono;

struct GbFuel {
    std::string_view code;
    std::string_view label;
};

constexpr std::array<GbFuel, 10> gb_fuels { {
    { "BIOMASS", "Biomass" },
    { "CCGT", "Combined-cycle gas" },
    { "COAL", "Coal" },
    { "NPSHYD", "Non-pumped hydro" },
    { "NUCLEAR", "Nuclear" },
    { "OCGT", "Open-cycle gas" },
    { "OIL", "Oil" },
    { "OTHER", "Other fuels" },
    { "PS", "Pumped storage net output" },
    { "WIND", "Metered wind" },
} };

// Publications up to 90 minutes after the day's end still count.
constexpr seconds gb_publication_grace { 5400 };

// "2026-01-14T23%3A00%3A00Z"
std::string gb_query_time(UtcTime instant)
{
    std::string text = ampora::utc::format_rfc3339(time_point_cast<system_clock::duration>(floor<seconds>(instant)));
    std::string encoded;
    for (char c : text)
        encoded += c == ':' ? std::string("%3A") : std::string(1, c);
    return encoded;
}

}

ampora::Result<Request> Request::elexon(year_month_day day)
{
    auto [start, end] = TRY(utc_bounds(day, "Europe/London"));
    Request request;
    request.day = ampora::utc::format_day(sys_days(day));
    request.url = national_address("elexon") + "/bmrs/api/v1/datasets/FUELHH?publishDateTimeFrom="
        + gb_query_time(start) + "&publishDateTimeTo=" + gb_query_time(end + gb_publication_grace);
    request.source = elexon_key;
    request.basis = "Great Britain settlement day · half-hour periods";
    request.note = "Each half-hour mean MW contributes MW × 0.5 h. Positive pumped storage supplies the grid. "
                   "Negative pumped storage draws energy for pumping. Net output includes both directions. "
                   "Generation before pumping includes only positive pumped storage output. Excludes Northern "
                   "Ireland, interconnectors and unmetered embedded generation. Uses publications through 90 "
                   "minutes after day end.";
    request.termsUrl = elexon_licence_page;
    request.start = start;
    request.end = end;
    return request;
}

ampora::Result<std::vector<Reading>> gb_readings(
    const Request& request, const ampora::json::Value& answer, std::string_view retrieved_at)
{
    const auto periods = static_cast<uint64_t>(duration_cast<minutes>(request.end - request.start).count() / 30);
    HourList grid(periods);
    std::vector<bool> unknown_fuel(periods, false);
    auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (!answer.is_object() || data == answer.end() || !data->is_array())
        return ampora::fail("Elexon omitted its FUELHH records.");
    const UtcTime latest = request.end + gb_publication_grace;
    for (const ampora::json::Value& row : *data) {
        auto dataset = row.is_object() ? row.find("dataset") : row.end();
        if (!row.is_object() || dataset == row.end() || *dataset != "FUELHH")
            return ampora::fail("Elexon returned a different dataset.");
        auto settlement_date = row.find("settlementDate");
        if (settlement_date == row.end() || !settlement_date->is_string())
            return ampora::fail("Elexon omitted its settlement date.");
        if (settlement_date->get_ref<const std::string&>() != request.day)
            continue;
        auto period = row.find("settlementPeriod");
        if (period == row.end() || !period->is_number_unsigned() || period->get<uint64_t>() < 1
            || period->get<uint64_t>() > periods)
            return ampora::fail("Elexon returned an invalid settlement period.");
        const uint64_t n = period->get<uint64_t>();
        auto start = instant_member(row, "startTime");
        if (!start)
            return ampora::fail("Elexon returned an invalid UTC interval start.");
        if (*start != request.start + minutes(30) * static_cast<int64_t>(n - 1))
            return ampora::fail("Elexon's interval start disagrees with its settlement period.");
        auto fuel = row.find("fuelType");
        if (fuel == row.end() || !fuel->is_string())
            return ampora::fail("Elexon omitted its fuel category.");
        const auto& fuel_type = fuel->get_ref<const std::string&>();
        if (fuel_type.starts_with("INT"))
            continue;
        if (std::ranges::none_of(gb_fuels, [&](const GbFuel& known) { return known.code == fuel_type; })) {
            unknown_fuel[n - 1] = true;
            continue;
        }
        auto published = instant_member(row, "publishTime");
        if (!published)
            return ampora::fail("Elexon returned an invalid publication time.");
        if (*published < *start || *published > latest)
            return ampora::fail("Elexon returned a publication outside the requested window.");
        Cell cell;
        auto generation = row.find("generation");
        if (generation != row.end() && generation->is_number() && std::isfinite(generation->get<double>())) {
            cell.present = true;
            cell.value = generation->get<double>() * 0.5;
        }
        cell.revision = static_cast<__int128>(published->time_since_epoch().count());
        cell.revisionText = ampora::utc::format_rfc3339_exact(time_point_cast<system_clock::duration>(*published));
        record(grid[n - 1], fuel_type, std::move(cell));
    }
    for (uint64_t n = 0; n < periods; ++n) {
        HourCells& cells = grid[n];
        if (auto ps = cells.find("PS"); ps != cells.end()) {
            Cell discharge = ps->second;
            discharge.value = std::max(discharge.value, 0.0);
            cells.insert_or_assign("PSDischarge", std::move(discharge));
        }
        if (!unknown_fuel[n])
            record(cells, "knownFuelSet", Cell { true, 0, 0, {} });
    }
    std::vector<std::string> net;
    for (const GbFuel& fuel : gb_fuels)
        net.emplace_back(fuel.code);
    net.emplace_back("knownFuelSet");
    std::vector<std::string> before_pumping = net;
    std::ranges::replace(before_pumping, std::string("PS"), std::string("PSDischarge"));
    std::span<const HourList> area(&grid, 1);
    std::vector<Reading> readings;
    readings.push_back(
        request.reading("GB", "generation", "Net metered output after pumping", area, net, retrieved_at));
    readings.push_back(request.reading(
        "GB", "generationBeforePumping", "Metered generation before pumping", area, before_pumping, retrieved_at));
    for (const GbFuel& fuel : gb_fuels) {
        const std::string column[] = { std::string(fuel.code) };
        readings.push_back(request.reading("GB", fuel.code, fuel.label, area, column, retrieved_at));
    }
    return readings;
}

std::vector<SourceResponse> elexon_worker(std::string_view day)
{
    return request_worker(day, elexon_key, elexon_name, Request::elexon, gb_readings);
}

}

// Energinet's two datasets: production and exchange by hour, balancing gas prices by gas day.
#include "energy/sources/energinet.h"

#include "energy/sources/day_worker.h"
#include "energy/sources/fetch_public.h"
#include "energy/sources/national_addresses.h"
#include "energy/sources/utc_bounds.h"
#include "platform/time/utc.h"

#include <date/tz.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <exception>

namespace quillon_lib::energy_snapshot::supplemental {

namespace {

using namespace std::chrono;

constexpr std::string_view copenhagen = "Europe/Copenhagen";

struct DkColumn {
    std::string_view column;
    std::string_view label;
};

// The ten listed fuels, in reading order.
constexpr std::array<DkColumn, 10> dk_fuels { {
    { "OffshoreWindPower", "Offshore wind" },
    { "OnshoreWindPower", "Onshore wind" },
    { "HydroPower", "Hydro" },
    { "SolarPower", "Solar power" },
    { "Biomass", "Biomass" },
    { "Biogas", "Biogas" },
    { "Waste", "Waste" },
    { "FossilGas", "Fossil gas" },
    { "FossilOil", "Fossil oil" },
    { "FossilHardCoal", "Hard coal" },
} };

std::string dk_terms_url() { return "https://" + energinet_site() + "/terms-and-conditions"; }

// A window bound as the service reads it: the Copenhagen hour, "%3A00". An hour that repeats when
// summer time ends is widened outward, so the window keeps every record it needs.
ampora::Result<std::string> copenhagen_bound(UtcTime bound, hours widen)
{
    try {
        const date::time_zone* zone = date::locate_zone(copenhagen);
        auto local = zone->to_local(floor<seconds>(bound));
        if (zone->get_info(local).result == date::local_info::ambiguous)
            local += widen;
        auto day = floor<days>(local);
        year_month_day date { sys_days(day.time_since_epoch()) };
        auto hour = duration_cast<hours>(local - day).count();
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld%%3A00", static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<long>(hour));
        return std::string(text);
    } catch (const std::exception& error) {
        return ampora::fail(error.what());
    }
}

std::optional<__int128> dk_revision(const ampora::json::Value& version)
{
    if (!version.is_string())
        return std::nullopt;
    const auto& text = version.get_ref<const std::string&>();
    if (text == "Initial")
        return 1;
    if (text == "Preliminary")
        return 2;
    if (text == "Final")
        return 3;
    return std::nullopt;
}

// "%Y-%m-%dT%H:%M:%S", read as UTC.
std::optional<UtcTime> dk_interval_start(const ampora::json::Value& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != 19)
        return std::nullopt;
    auto instant = ampora::utc::parse_rfc3339(text + "Z");
    if (!instant)
        return std::nullopt;
    return UtcTime(duration_cast<nanoseconds>(instant->time_since_epoch()));
}

Cell dk_cell(const ampora::json::Value& record, std::string_view column, __int128 revision, const std::string& text)
{
    Cell cell;
    cell.revision = revision;
    cell.revisionText = text;
    auto found = record.find(column);
    if (found != record.end() && found->is_number()) {
        double value = found->get<double>();
        if (std::isfinite(value)) {
            cell.present = true;
            cell.value = value;
        }
    }
    return cell;
}

std::string retrieved_now(const ampora::Clock& clock) { return ampora::utc::format_rfc3339(clock.now(), 3); }

}

ampora::Result<Request> Request::energinet(year_month_day day)
{
    auto [start, end] = TRY(utc_bounds(day, "UTC"));
    std::string from = TRY(copenhagen_bound(start, hours(-1)));
    std::string to = TRY(copenhagen_bound(end, hours(1)));
    Request request;
    request.day = ampora::utc::format_day(sys_days(day));
    request.url = national_address("energinet") + "/dataset/GenerationProdTypeExchange?start=" + from + "&end=" + to
        + "&limit=300";
    request.source = energinet_key;
    request.basis = "UTC day · hourly intervals";
    request.note = "Initial readings are estimates. The fuel sum keeps signed readings, including negative values "
                   "published by Energinet. Estimated solar self-consumption is shown separately. Gross consumption "
                   "includes transmission losses.";
    static const std::string terms = dk_terms_url();
    request.termsUrl = terms;
    request.start = start;
    request.end = end;
    return request;
}

ampora::Result<std::vector<Reading>> dk_readings(
    const Request& request, const ampora::json::Value& answer, std::string_view retrieved_at)
{
    auto dataset = answer.is_object() ? answer.find("dataset") : answer.end();
    if (!answer.is_object() || dataset == answer.end() || *dataset != "GenerationProdTypeExchange")
        return ampora::fail("Energinet returned a different dataset.");
    auto records = answer.find("records");
    if (records == answer.end() || !records->is_array())
        return ampora::fail("Energinet omitted its records.");
    auto total = answer.find("total");
    if (total == answer.end() || !total->is_number_unsigned() || total->get<uint64_t>() != records->size())
        return ampora::fail("Energinet returned an incomplete response page.");

    std::array<HourList, 2> areas { HourList(24), HourList(24) };
    std::vector<std::string> all_columns;
    for (const DkColumn& fuel : dk_fuels)
        all_columns.emplace_back(fuel.column);
    all_columns.emplace_back("GrossCon");
    all_columns.emplace_back("SolarPowerSelfCon");

    for (const ampora::json::Value& row : *records) {
        if (!row.is_object())
            continue;
        auto area_name = row.find("PriceArea");
        if (area_name == row.end() || (*area_name != "DK1" && *area_name != "DK2"))
            continue;
        auto time = row.find("TimeUTC");
        auto start = time == row.end() ? std::nullopt : dk_interval_start(*time);
        if (!start)
            return ampora::fail("Energinet returned an invalid UTC interval start.");
        if (*start < request.start || *start >= request.end)
            continue;
        auto in_day = *start - floor<days>(*start);
        if (in_day % hours(1) != nanoseconds(0))
            return ampora::fail("Energinet returned a non-hourly interval.");
        auto version = row.find("Version");
        auto revision = version == row.end() ? std::nullopt : dk_revision(*version);
        if (!revision)
            return ampora::fail("Energinet returned an unknown data revision.");
        const std::string& version_text = version->get_ref<const std::string&>();
        size_t hour = static_cast<size_t>(duration_cast<hours>(in_day).count());
        HourCells& cells = areas[*area_name == "DK1" ? 0 : 1][hour];
        for (const std::string& column : all_columns)
            record(cells, column, dk_cell(row, column, *revision, version_text));
    }

    std::vector<std::string> fuel_columns(all_columns.begin(), all_columns.begin() + dk_fuels.size());
    std::vector<Reading> readings;
    readings.reserve(39);
    const std::array<std::pair<std::string_view, std::span<const HourList>>, 3> places { {
        { "DK1", std::span<const HourList>(&areas[0], 1) },
        { "DK2", std::span<const HourList>(&areas[1], 1) },
        { "DK", std::span<const HourList>(areas) },
    } };
    for (const auto& [place, covered] : places) {
        const std::string demand[] = { "GrossCon" };
        const std::string self_consumption[] = { "SolarPowerSelfCon" };
        readings.push_back(request.reading(place, "demand", "Gross consumption", covered, demand, retrieved_at));
        readings.push_back(request.reading(
            place, "generation", "Signed generation from listed fuels", covered, fuel_columns, retrieved_at));
        readings.push_back(request.reading(
            place, "SolarPowerSelfCon", "Estimated solar self-consumption", covered, self_consumption, retrieved_at));
        for (const DkColumn& fuel : dk_fuels) {
            const std::string column[] = { std::string(fuel.column) };
            readings.push_back(request.reading(place, fuel.column, fuel.label, covered, column, retrieved_at));
        }
    }
    return readings;
}

std::vector<SourceResponse> energinet_worker(std::string_view day)
{
    return request_worker(day, energinet_key, energinet_name, Request::energinet, dk_readings);
}

namespace dk_gas {

ampora::Result<std::string> url(year_month_day day)
{
    year_month_day next { sys_days(day) + days(1) };
    if (!day.ok() || !next.ok() || next.year() > year::max())
        return ampora::fail("Invalid gas day.");
    return national_address("energinet") + "/dataset/GasDailyBalancingPrice?start="
        + ampora::utc::format_day(sys_days(day)) + "&end=" + ampora::utc::format_day(sys_days(next))
        + "&columns=GasDay,NeutralGasPriceDKK_kWh,PurchasePriceDKK_kWh,SalesPriceDKK_kWh&limit=2";
}

ampora::Result<std::vector<Reading>> load(year_month_day day, const ampora::Clock& clock)
{
    year_month_day local_date;
    long local_hour = 0;
    try {
        auto local = date::locate_zone(copenhagen)->to_local(floor<seconds>(clock.now()));
        auto local_day = floor<days>(local);
        local_date = year_month_day(sys_days(local_day.time_since_epoch()));
        local_hour = static_cast<long>(duration_cast<hours>(local - local_day).count());
    } catch (const std::exception& error) {
        return ampora::fail(error.what());
    }
    if (!local_date.ok())
        return ampora::fail("Invalid local gas day.");
    if (sys_days(day) > sys_days(local_date) || (day == local_date && local_hour <= 5))
        return std::vector<Reading> {};
    std::string address = TRY(url(day));
    auto document = TRY(fetch_public(address));
    return readings(day, document, clock);
}

namespace {

struct GasPrice {
    std::string_view metric;
    std::string_view label;
    std::string_view key;
};

constexpr std::array<GasPrice, 3> gas_prices { {
    { "neutralGasPrice", "Neutral balancing gas price", "NeutralGasPriceDKK_kWh" },
    { "balancingGasPurchase", "Energinet purchase price", "PurchasePriceDKK_kWh" },
    { "balancingGasSale", "Energinet sale price", "SalesPriceDKK_kWh" },
} };

bool gas_row_shaped(const ampora::json::Value& row)
{
    if (!row.is_object())
        return false;
    auto gas_day = row.find("GasDay");
    if (gas_day == row.end() || !gas_day->is_string())
        return false;
    for (const GasPrice& price : gas_prices) {
        auto found = row.find(price.key);
        if (found != row.end() && !found->is_null() && !found->is_number())
            return false;
    }
    return true;
}

bool gas_report_shaped(const ampora::json::Value& answer)
{
    if (!answer.is_object())
        return false;
    auto total = answer.find("total");
    auto dataset = answer.find("dataset");
    auto records = answer.find("records");
    if (total == answer.end() || !total->is_number_unsigned() || dataset == answer.end() || !dataset->is_string()
        || records == answer.end() || !records->is_array())
        return false;
    return std::ranges::all_of(*records, gas_row_shaped);
}

}

ampora::Result<std::vector<Reading>> readings(
    year_month_day day, const ampora::json::Value& answer, const ampora::Clock& clock)
{
    if (!gas_report_shaped(answer))
        return ampora::fail("Energinet returned invalid balancing prices.");
    const auto& records = answer["records"];
    uint64_t total = answer["total"].get<uint64_t>();
    if (answer["dataset"] != "GasDailyBalancingPrice" || total > 1 || total != records.size())
        return ampora::fail("Energinet returned inconsistent gas-day coverage.");
    if (records.empty())
        return std::vector<Reading> {};
    const auto& row = records.front();
    std::string day_text = ampora::utc::format_day(sys_days(day));
    const auto& gas_day = row["GasDay"].get_ref<const std::string&>();
    if (gas_day != day_text && gas_day != day_text + "T00:00:00")
        return ampora::fail("Energinet returned prices for a different gas day.");
    std::string address = TRY(url(day));
    std::string retrieved_at = retrieved_now(clock);
    std::vector<Reading> result;
    for (const GasPrice& price : gas_prices) {
        Reading reading;
        reading.source = std::string(energinet_gas_key);
        reading.place = "DK";
        reading.metric = std::string(price.metric);
        reading.label = std::string(price.label);
        auto found = row.find(price.key);
        if (found != row.end() && found->is_number()) {
            reading.value = found->get<double>() * 1000;
            reading.present = 1;
        }
        reading.unit = "DKK/MWh";
        reading.day = day_text;
        reading.basis = "Energinet gas day · 06:00 to 06:00 local time";
        reading.expected = 1;
        reading.url = address;
        reading.termsUrl = dk_terms_url();
        reading.retrievedAt = retrieved_at;
        reading.note = "Balancing gas prices remain provisional until invoiced. The feed does not report validation "
                       "status. Ampora converts DKK/kWh to DKK/MWh.";
        result.push_back(std::move(reading));
    }
    return result;
}

std::vector<SourceResponse> worker(std::string_view day, const ampora::Clock& clock)
{
    return day_worker(day, energinet_gas_key, energinet_gas_name, url,
        [&clock](year_month_day parsed) { return load(parsed, clock); });
}

}

}

// The reservoir week: built-in row or the service's national record, then one reading.
#include "energy/sources/reservoir.h"

#include "energy/sources/built_in_tables.h"
#include "energy/sources/day_worker.h"
#include "energy/sources/fetch_public.h"
#include "energy/sources/national_addresses.h"
#include "platform/time/utc.h"

#include <date/iso_week.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillon_lib::energy_snapshot::supplemental::nve {

namespace {

namespace chr = std::chrono;

// Weeks up to this one are asked of the full series, which the built-in edition stands for; the edition
// itself (a public copy of that series) ends earlier, and the weeks between are not in it.
constexpr std::string_view last_built_in_week = "2026-11-29";
constexpr std::string_view last_edition_week = "2026-09-06";
constexpr std::string_view invalid_record = "NVE returned an invalid national reservoir record.";

struct Amounts {
    std::optional<double> fill;
    std::optional<double> stored;
    std::optional<double> capacity;
};

struct WeekSource {
    Amounts amounts;
    std::string retrieved_at;
    std::string revision;
    // Why the week has no figures, when the edition does not hold it.
    std::string absence;
};

std::optional<chr::sys_days> week_end_of(chr::year_month_day day)
{
    if (!day.ok())
        return std::nullopt;
    chr::sys_days days(day);
    auto end = days - chr::days(chr::weekday(days).c_encoding());
    if (!chr::year_month_day(end).ok())
        return std::nullopt;
    return end;
}

std::string series_url()
{
    return national_address("nve") + "/magasinstatistikk/api/Magasinstatistikk/HentOffentligData";
}

// Shortest text that reads back as the same double, never with an exponent.
std::string plain_number(double value)
{
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return error == std::errc() ? std::string(text, end) : std::string();
}

ampora::Result<std::optional<double>> built_in_amount(std::string_view field)
{
    // An empty field is a figure the edition does not hold here.
    if (field.empty())
        return std::optional<double> {};
    auto value = csv::number(field);
    if (!value)
        return ampora::fail("Invalid bundled NVE value.");
    return std::optional<double>(*value);
}

WeekSource built_in_source()
{
    WeekSource week;
    // The copy does not say when it was taken from the service. It holds the week ending 2026-09-06, which NVE
    // publishes on the following Wednesday, and not the next week: the earliest moment that fits is the start
    // of that Wednesday.
    week.retrieved_at = "2026-09-09T00:00:00Z";
    week.revision = "NVE national weekly series 1995-01-08 to 2026-09-06, public copy retrieved 9 to 16 September 2026";
    return week;
}

ampora::Result<std::optional<WeekSource>> built_in_week(std::string_view week_end)
{
    if (week_end > last_edition_week) {
        WeekSource week = built_in_source();
        week.absence = "The week ending " + std::string(week_end)
            + " is not in the built-in edition, whose last week ends " + std::string(last_edition_week) + ".";
        return std::optional<WeekSource>(std::move(week));
    }
    for (std::string_view line : csv::lines(nve_reservoir_table())) {
        auto fields = csv::fields(line);
        if (fields.front() != week_end)
            continue;
        if (fields.size() < 4)
            return ampora::fail("Invalid bundled NVE record.");
        WeekSource week = built_in_source();
        week.amounts.fill = TRY(built_in_amount(fields[1]));
        week.amounts.stored = TRY(built_in_amount(fields[2]));
        week.amounts.capacity = TRY(built_in_amount(fields[3]));
        return std::optional<WeekSource>(std::move(week));
    }
    return std::optional<WeekSource> {};
}

std::optional<std::optional<double>> live_amount(const ampora::json::Value& record, const char* key)
{
    auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return std::optional<double> {};
    if (!found->is_number())
        return std::nullopt;
    return std::optional<double>(found->get<double>());
}

bool is_national(const ampora::json::Value& element)
{
    if (!element.is_object())
        return false;
    auto type = element.find("omrType");
    auto number = element.find("omrnr");
    return type != element.end() && *type == "NO" && number != element.end() && number->is_number_unsigned()
        && number->get<uint64_t>() == 0;
}

ampora::Result<std::vector<Reading>> reading_of(
    chr::year_month_day day, chr::sys_days week_end, std::string_view url, const WeekSource& week)
{
    const Amounts& amounts = week.amounts;
    bool fill_ok = !amounts.fill || (std::isfinite(*amounts.fill) && *amounts.fill >= 0 && *amounts.fill <= 1);
    bool stored_ok = !amounts.stored || (std::isfinite(*amounts.stored) && *amounts.stored >= 0);
    bool capacity_ok = !amounts.capacity || (std::isfinite(*amounts.capacity) && *amounts.capacity > 0);
    if (!fill_ok || !stored_ok || !capacity_ok)
        return ampora::fail(std::string(invalid_record));
    chr::sys_days week_start = week_end - chr::days(6);
    if (!chr::year_month_day(week_start).ok())
        return ampora::fail("Invalid reservoir week start.");
    iso_week::year_weeknum_weekday iso { week_end };
    char week_text[48];
    std::snprintf(week_text, sizeof week_text, "ISO %d-W%02u", static_cast<int>(iso.year()),
        static_cast<unsigned>(iso.weeknum()));
    Reading reading;
    reading.source = std::string(nve_key);
    reading.place = "NO";
    reading.metric = "reservoirFill";
    reading.label = "Reservoir fill";
    if (amounts.fill)
        reading.value = *amounts.fill * 100;
    reading.unit = "%";
    reading.day = ampora::utc::format_day(week_end);
    reading.basis = std::string(week_text) + " · " + ampora::utc::format_day(week_start) + " through " + reading.day
        + " · Sunday week-end observation, Norway local time";
    reading.present = amounts.fill ? 1 : 0;
    reading.expected = 1;
    reading.revisions = { week.revision };
    reading.url = std::string(url);
    reading.termsUrl = std::string(nve_terms_page);
    reading.retrievedAt = week.retrieved_at;
    reading.note = "Requested snapshot day " + ampora::utc::format_day(chr::sys_days(day))
        + ". NVE reports stored reservoir energy as a share of full-reservoir energy capacity for Norway. NVE "
          "normally publishes the following Wednesday.";
    if (amounts.stored)
        reading.note += " Stored energy is " + plain_number(*amounts.stored) + " TWh.";
    if (amounts.capacity)
        reading.note += " Full-reservoir capacity in this edition is " + plain_number(*amounts.capacity) + " TWh.";
    if (!week.absence.empty())
        reading.note += " " + week.absence;
    return std::vector<Reading> { std::move(reading) };
}

}

ampora::Result<std::string> url(chr::year_month_day day)
{
    auto week_end = week_end_of(day);
    if (!week_end)
        return ampora::fail("Invalid reservoir reporting week.");
    if (ampora::utc::format_day(*week_end) <= last_built_in_week)
        return series_url();
    return national_address("nve") + "/magasinstatistikk/api/Magasinstatistikk/HentOffentligDataSisteUke";
}

ampora::Result<std::vector<Reading>> live_readings(
    chr::year_month_day day, const ampora::json::Value& answer, std::string_view url, const ampora::Clock& clock)
{
    auto week_end = week_end_of(day);
    if (!week_end)
        return ampora::fail("Invalid reservoir reporting week.");
    if (!answer.is_array())
        return ampora::fail(std::string(invalid_record));
    const ampora::json::Value* national = nullptr;
    for (const auto& element : answer) {
        if (!is_national(element))
            continue;
        if (national)
            return ampora::fail("NVE returned duplicate national reservoir records.");
        national = &element;
    }
    if (!national)
        return std::vector<Reading> {};
    auto observed = national->find("dato_Id");
    auto iso_year = national->find("iso_aar");
    auto iso_week_number = national->find("iso_uke");
    auto fill = live_amount(*national, "fyllingsgrad");
    auto stored = live_amount(*national, "fylling_TWh");
    auto capacity = live_amount(*national, "kapasitet_TWh");
    if (observed == national->end() || !observed->is_string() || iso_year == national->end()
        || !iso_year->is_number_integer() || iso_week_number == national->end()
        || !iso_week_number->is_number_unsigned() || !fill || !stored || !capacity)
        return ampora::fail(std::string(invalid_record));
    auto year_value = iso_year->get<int64_t>();
    auto week_value = iso_week_number->get<uint64_t>();
    if (year_value < std::numeric_limits<int32_t>::min() || year_value > std::numeric_limits<int32_t>::max()
        || week_value > std::numeric_limits<uint32_t>::max())
        return ampora::fail(std::string(invalid_record));
    auto observed_day = ampora::utc::parse_day(observed->get_ref<const std::string&>());
    if (!observed_day)
        return ampora::fail(std::string(invalid_record));
    iso_week::year_weeknum_weekday iso { *observed_day };
    if (chr::weekday(*observed_day) != chr::Sunday || static_cast<int>(iso.year()) != year_value
        || static_cast<unsigned>(iso.weeknum()) != week_value)
        return ampora::fail("NVE's national observation date does not match its ISO reporting week.");
    if (*observed_day != *week_end)
        return std::vector<Reading> {};
    WeekSource week { { *fill, *stored, *capacity }, ampora::utc::format_rfc3339(clock.now(), 3),
        "NVE latest published week", {} };
    return reading_of(day, *week_end, url, week);
}

ampora::Result<std::vector<Reading>> load(chr::year_month_day day, const ampora::Clock& clock)
{
    std::string address = TRY(url(day));
    auto week_end = week_end_of(day);
    if (address == series_url()) {
        auto week = TRY(built_in_week(ampora::utc::format_day(*week_end)));
        if (!week)
            return std::vector<Reading> {};
        return reading_of(day, *week_end, address, *week);
    }
    auto answer = TRY(fetch_public(address));
    return live_readings(day, answer, address, clock);
}

std::vector<SourceResponse> worker(std::string_view day)
{
    return day_worker(day, nve_key, nve_name, url, [](chr::year_month_day parsed) { return load(parsed); });
}

}

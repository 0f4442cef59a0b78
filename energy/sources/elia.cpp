// ODS201 quarter hours of natural-gas generation, checked slot by slot.
#include "energy/sources/elia.h"

#include "energy/sources/day_worker.h"
#include "energy/sources/fetch_public.h"
#include "energy/sources/national_addresses.h"
#include "platform/json/json.h"
#include "platform/time/utc.h"

#include <array>
#include <cstdio>

namespace quillon_lib::energy_snapshot::supplemental::elia {

namespace {

namespace chr = std::chrono;

struct Interval {
    std::string datetime;
    std::string resolution;
    std::string fuel_entsoe;
    std::string fuel_publication;
    std::optional<double> power;
};

struct Page {
    std::vector<Interval> results;
    uint64_t total_count = 0;
};

struct Slot {
    bool filled = false;
    bool has_value = false;
    double value = 0;
};

// A record's member by name, or by position when the record comes as an array.
const ampora::json::Value* member(const ampora::json::Value& record, const char* key, size_t position)
{
    if (record.is_object()) {
        auto found = record.find(key);
        return found == record.end() ? nullptr : &*found;
    }
    if (record.is_array())
        return position < record.size() ? &record[position] : nullptr;
    return nullptr;
}

std::optional<std::string> text_member(const ampora::json::Value& record, const char* key, size_t position)
{
    const auto* value = member(record, key, position);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<Interval> read_interval(const ampora::json::Value& record)
{
    if (!record.is_object() && !record.is_array())
        return std::nullopt;
    Interval interval;
    auto datetime = text_member(record, "datetime", 0);
    auto resolution = text_member(record, "resolutioncode", 1);
    auto entsoe = text_member(record, "fueltypeentsoe", 2);
    auto publication = text_member(record, "fueltypepublication", 3);
    if (!datetime || !resolution || !entsoe || !publication)
        return std::nullopt;
    const auto* power = member(record, "generatedpower", 4);
    if (power && !power->is_null() && !power->is_number())
        return std::nullopt;
    if (power && power->is_number())
        interval.power = power->get<double>();
    interval.datetime = std::move(*datetime);
    interval.resolution = std::move(*resolution);
    interval.fuel_entsoe = std::move(*entsoe);
    interval.fuel_publication = std::move(*publication);
    return interval;
}

std::optional<Page> read_page(const ampora::json::Value& answer)
{
    if (!answer.is_object() && !answer.is_array())
        return std::nullopt;
    const auto* results = member(answer, "results", 0);
    const auto* total = member(answer, "total_count", 1);
    if (!results || !results->is_array() || !total || !total->is_number_unsigned())
        return std::nullopt;
    Page page;
    page.total_count = total->get<uint64_t>();
    for (const auto& record : *results) {
        auto interval = read_interval(record);
        if (!interval)
            return std::nullopt;
        page.results.push_back(std::move(*interval));
    }
    return page;
}

// Every byte but ASCII letters and digits as %XX.
std::string encode_every_byte(std::string_view text)
{
    std::string encoded;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            encoded += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return encoded;
}

}

ampora::Result<std::string> url(chr::year_month_day day)
{
    chr::year_month_day next { chr::sys_days(day) + chr::days(1) };
    if (!day.ok() || !next.ok())
        return ampora::fail("Invalid end date.");
    std::string from = ampora::utc::format_day(chr::sys_days(day));
    std::string to = ampora::utc::format_day(chr::sys_days(next));
    std::string where = "datetime >= date'" + from + "T00:00:00Z' AND datetime < date'" + to
        + "T00:00:00Z' AND fueltypeentsoe='Fossil Gas' AND fueltypepublication='Natural Gas'";
    return national_address("elia") + "/api/explore/v2.1/catalog/datasets/ods201/records?where="
        + encode_every_byte(where) + "&order_by=datetime&limit=100";
}

ampora::Result<std::vector<Reading>> load(chr::year_month_day day, const ampora::Clock& clock)
{
    std::string address = TRY(url(day));
    auto answer = TRY(fetch_public(address));
    auto page = read_page(answer);
    if (!page)
        return ampora::fail("Elia returned an unrecognised ODS201 response.");
    if (page->results.size() != page->total_count)
        return ampora::fail("Elia returned an incomplete result page.");
    const auto day_start = chr::sys_days(day);
    std::array<Slot, 96> slots {};
    bool matched = false;
    for (const Interval& interval : page->results) {
        auto instant = ampora::utc::parse_rfc3339(interval.datetime);
        if (!instant)
            return ampora::fail("Elia returned an invalid interval timestamp.");
        if (chr::floor<chr::days>(*instant) != day_start || interval.fuel_entsoe != "Fossil Gas"
            || interval.fuel_publication != "Natural Gas")
            continue;
        auto in_day = chr::duration_cast<chr::nanoseconds>(*instant - day_start);
        if (interval.resolution != "PT15M" || in_day % chr::minutes(15) != chr::nanoseconds(0))
            return ampora::fail("Elia returned an unexpected interval length or start.");
        Slot& slot = slots[static_cast<size_t>(in_day / chr::minutes(15))];
        Slot incoming { true, interval.power.has_value(), interval.power.value_or(0) };
        if (slot.filled && (slot.has_value != incoming.has_value || (slot.has_value && slot.value != incoming.value)))
            return ampora::fail("Elia returned conflicting readings for the same interval.");
        slot = incoming;
        matched = true;
    }
    if (!matched)
        return std::vector<Reading> {};
    Reading reading;
    double sum = 0;
    for (const Slot& slot : slots) {
        if (!slot.has_value)
            continue;
        ++reading.present;
        sum += slot.value * 0.25;
    }
    reading.source = std::string(elia_key);
    reading.place = "BE";
    reading.metric = "fossilGas";
    reading.label = "Fossil-gas generation";
    if (reading.present > 0)
        reading.value = sum;
    reading.unit = "MWh";
    reading.day = ampora::utc::format_day(day_start);
    reading.basis = "Belgian control area · UTC day · quarter-hour intervals";
    reading.expected = 96;
    reading.url = address;
    reading.termsUrl = std::string(elia_licence_page);
    reading.retrievedAt = ampora::utc::format_rfc3339_offset(clock.now());
    reading.note = "Elia ODS201 reports mean MW. Each quarter hour contributes MW × 0.25 h. The series has no "
                   "interval revision or quality flag.";
    return std::vector<Reading> { std::move(reading) };
}

std::vector<SourceResponse> worker(std::string_view day)
{
    return day_worker(day, elia_key, elia_name, url, [](chr::year_month_day parsed) { return load(parsed); });
}

}

// Planning the day's requests, reading the answers and turning them into the electricity and price feeds.
#include "companion/day_capture.h"

#include "companion/board_registry.h"
#include "companion/entsoe_document.h"
#include "companion/hourly.h"
#include "companion/production_types.h"
#include "companion/zone_codes.h"
#include "energy/services/feeds.h"
#include "energy/sources/registered_zones.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <new>

namespace ampora::companion {

namespace {

namespace feeds = quillon_lib::energy_snapshot;

enum class Reading { Load, Generation, Price, Flow };

struct ZoneDay {
    std::optional<Hourly> load;
    // Per production type; absent when the answer failed.
    std::optional<std::map<std::string, Hourly>> generation;
    std::optional<Hourly> price;
};

// Physical flows by (from, to) zone codes; a direction whose answer failed is absent.
using Flows = std::map<std::pair<std::string_view, std::string_view>, Hourly>;

// `eic` is the zone asked about; for flows it is the zone the power flows into, `from_eic` the one it leaves.
QueryParameters query_for(Reading reading, std::string_view eic, std::string_view from_eic, HourWindow window)
{
    QueryParameters query;
    switch (reading) {
    case Reading::Load:
        query = { { "documentType", "A65" }, { "processType", "A16" }, { "outBiddingZone_Domain", std::string(eic) } };
        break;
    case Reading::Generation:
        query = { { "documentType", "A75" }, { "processType", "A16" }, { "in_Domain", std::string(eic) } };
        break;
    case Reading::Price:
        query = { { "documentType", "A44" }, { "in_Domain", std::string(eic) }, { "out_Domain", std::string(eic) } };
        break;
    case Reading::Flow:
        query
            = { { "documentType", "A11" }, { "in_Domain", std::string(eic) }, { "out_Domain", std::string(from_eic) } };
        break;
    }
    query.emplace_back("periodStart", period_stamp(window.begin));
    query.emplace_back("periodEnd", period_stamp(window.end));
    return query;
}

std::string_view reading_name(Reading reading)
{
    switch (reading) {
    case Reading::Load:
        return "Actual load";
    case Reading::Generation:
        return "Generation per type";
    case Reading::Price:
        return "Day-ahead prices";
    case Reading::Flow:
        return "Physical flows";
    }
    return "";
}

Hourly merged_hourly(const std::vector<const TimeSeries*>& series)
{
    std::vector<Interval> intervals;
    for (const auto* one : series) {
        intervals.insert(intervals.end(), one->intervals.begin(), one->intervals.end());
    }
    return hourly_means(intervals);
}

// Every series of the answer together: load and flow answers hold one area's or one direction's values.
Hourly whole_answer(const EntsoeDocument& document)
{
    std::vector<const TimeSeries*> all;
    for (const auto& series : document.series) {
        all.push_back(&series);
    }
    return merged_hourly(all);
}

// Flows are kept by direction, not by zone: the caller takes them.
void take_answer(Reading reading, const EntsoeDocument& document, ZoneDay& zone)
{
    std::vector<const TimeSeries*> chosen;
    switch (reading) {
    case Reading::Flow:
        return;
    case Reading::Load:
        zone.load = whole_answer(document);
        return;
    case Reading::Generation: {
        std::map<std::string, std::vector<const TimeSeries*>> by_type;
        for (const auto& series : document.series) {
            // Series on the consumption side are "<type>-consumption", not generation.
            if (series.out_bidding_zone.empty()) {
                by_type[series.psr_type].push_back(&series);
            }
        }
        zone.generation.emplace();
        for (const auto& [type, list] : by_type) {
            (*zone.generation)[type] = merged_hourly(list);
        }
        return;
    }
    case Reading::Price: {
        int lowest = std::numeric_limits<int>::max();
        for (const auto& series : document.series) {
            if (series.currency == "EUR") {
                lowest = std::min(lowest, series.sequence);
            }
        }
        for (const auto& series : document.series) {
            if (series.currency == "EUR" && series.sequence == lowest) {
                chosen.push_back(&series);
            }
        }
        zone.price = merged_hourly(chosen);
        return;
    }
    }
}

// Sums of finite values can still overflow; what is not a finite number is no figure.
std::optional<double> finite_only(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Mean MW over the UTC day, in GWh for the day, when all 24 hours are there.
std::optional<double> day_gwh(const Hourly& values, HourWindow day)
{
    const auto mean = finite_only(complete_mean(values, day));
    return mean ? std::optional<double>(*mean * day.hours() / 1000.0) : std::nullopt;
}

feeds::ElectricityRow electricity_row(
    std::string_view country, const std::map<std::string, ZoneDay>& zones, HourWindow day)
{
    feeds::ElectricityRow row { .country = std::string(country), .partial = true };
    const auto registered = quillon_lib::energy_snapshot::generation::registered_zones(country);
    // Germany and Luxembourg share one zone: no national figure can be told apart.
    if (registered.size() == 1 && registered[0] == "DE-LU") {
        return row;
    }
    int complete_zones = 0;
    bool generation_complete = true;
    double load = 0, gas = 0, renewables = 0;
    bool any_gas = false, any_renewable = false;
    for (const auto zone_code : registered) {
        const auto found = zones.find(std::string(zone_code));
        const ZoneDay* zone = found == zones.end() ? nullptr : &found->second;
        const auto zone_load = zone && zone->load ? day_gwh(*zone->load, day) : std::nullopt;
        if (zone_load) {
            ++complete_zones;
            load += *zone_load;
        }
        // No production type at all is no report, not a zone without generation.
        if (!zone || !zone->generation || zone->generation->empty()) {
            generation_complete = false;
            continue;
        }
        for (const auto& [type, values] : *zone->generation) {
            const auto gwh = day_gwh(values, day);
            if (!gwh) {
                generation_complete = false;
                continue;
            }
            if (type == gas_fired_type) {
                any_gas = true;
                gas += *gwh;
            }
            if (is_renewable(type)) {
                any_renewable = true;
                renewables += *gwh;
            }
        }
    }
    const bool load_complete = complete_zones == int(registered.size());
    row.coverage = double(complete_zones) / double(registered.size());
    row.partial = !load_complete || !generation_complete;
    if (load_complete) {
        row.loadGwh = load;
    }
    if (generation_complete && any_gas) {
        row.gasGwh = gas;
    }
    if (generation_complete && any_renewable && load_complete && load > 0) {
        row.renewablesShare = renewables / load;
    }
    return row;
}

json::Value electricity_value(const feeds::ElectricityFeed& feed)
{
    json::Value rows = json::Value::array();
    for (const auto& row : feed.rows) {
        json::Value value = json::Value::object();
        value["country"] = row.country;
        value["partial"] = row.partial;
        value["coverage"] = json::number_or_null(row.coverage);
        value["loadGwh"] = json::number_or_null(row.loadGwh);
        value["gasGwh"] = json::number_or_null(row.gasGwh);
        value["renewablesShare"] = json::number_or_null(row.renewablesShare);
        rows.push_back(std::move(value));
    }
    json::Value value = json::Value::object();
    value["day"] = feed.day;
    value["rows"] = std::move(rows);
    value["sample"] = feed.sample;
    return value;
}

struct Planned {
    Reading reading;
    // For flows, the zone the power flows into.
    std::string_view zone;
    std::string_view eic;
    // Which day of the week a board request is for, 0 being six days before the requested day; the
    // requested day's own answers sit at 6.
    int week_day = 6;
    // For flows, the zone the power leaves.
    std::string_view from_zone = {};
    std::string_view from_eic = {};
};

// One answer read over the window asked. The companion runs under a memory limit: an answer that still
// needs more than it may use fails alone, and the run goes on with the others.
Result<EntsoeDocument> read_answer(const std::string& body, HourWindow window)
{
    try {
        return read_entsoe_document(body, { Minutes(window.begin), Minutes(window.end) });
    } catch (const std::bad_alloc&) {
        return fail("The ENTSO-E answer needed more memory than the direct provider may use.");
    }
}

// A reading's values that cannot be readings: none that is not finite, and no negative load, generation or flow
// (prices may be negative). They are left out as if never reported, so no mean or complete hour counts them.
struct DroppedValues {
    size_t count = 0;
    double first = 0;
    Minutes at {};
    std::string_view reason;
};

std::optional<DroppedValues> drop_impossible_values(Reading reading, EntsoeDocument& document)
{
    DroppedValues dropped;
    for (auto& series : document.series) {
        std::erase_if(series.intervals, [&](const Interval& interval) {
            std::string_view reason;
            if (!std::isfinite(interval.value)) {
                reason = "it is not a finite number";
            } else if (reading == Reading::Load && interval.value < 0) {
                reason = "load cannot be negative";
            } else if (reading == Reading::Generation && interval.value < 0) {
                reason = "generation cannot be negative";
            } else if (reading == Reading::Flow && interval.value < 0) {
                reason = "a flow in one direction cannot be negative";
            } else {
                return false;
            }
            if (dropped.count++ == 0) {
                dropped.first = interval.value;
                dropped.at = interval.start;
                dropped.reason = reason;
            }
            return true;
        });
    }
    return dropped.count > 0 ? std::optional(dropped) : std::nullopt;
}

// "Actual load for AT: 4 values dropped, the first -12000 MW at 2026-03-01T00:00Z: load cannot be negative."
std::string dropped_sentence(Reading reading, const std::string& name, const DroppedValues& dropped)
{
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.10g", dropped.first);
    const auto hour = std::chrono::floor<std::chrono::hours>(dropped.at);
    char minute[8];
    std::snprintf(minute, sizeof minute, ":%02d", int((dropped.at - hour).count()));
    std::string at = interval_stamp(hour);
    at.replace(at.size() - 4, 3, minute);
    const std::string value = std::isfinite(dropped.first)
        ? std::string(figure) + (reading == Reading::Price ? " EUR/MWh" : " MW") + " "
        : std::string();
    return std::string(reading_name(reading)) + " for " + name + ": " + std::to_string(dropped.count)
        + (dropped.count == 1 ? " value" : " values") + " dropped, the first " + value + "at " + at + ": "
        + std::string(dropped.reason) + ".";
}

// The name a failure sentence gives the request: the zone, or the flow's direction.
std::string request_name(const Planned& planned)
{
    return planned.reading == Reading::Flow ? std::string(planned.from_zone) + " > " + std::string(planned.zone)
                                            : std::string(planned.zone);
}

// The countries a zone serves, from the registry of each country's zones.
json::Value countries_of(std::string_view zone)
{
    json::Value countries = json::Value::array();
    for (const auto country : zone_countries()) {
        for (const auto registered : quillon_lib::energy_snapshot::generation::registered_zones(country)) {
            if (registered == zone) {
                countries.push_back(std::string(country));
            }
        }
    }
    return countries;
}

// The window's hours as a board lists them: each hour's start in milliseconds since the epoch.
json::Value hour_stamps(HourWindow window)
{
    json::Value hours = json::Value::array();
    for (auto hour = window.begin; hour < window.end; hour += std::chrono::hours(1)) {
        hours.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(hour.time_since_epoch()).count());
    }
    return hours;
}

// The 24 UTC hours of the window as a board series: null where an hour is missing.
json::Value board_series(const Hourly& values, HourWindow window)
{
    json::Value series = json::Value::array();
    for (auto hour = window.begin; hour < window.end; hour += std::chrono::hours(1)) {
        const auto found = values.find(hour);
        series.push_back(found == values.end() ? json::Value(nullptr) : json::Value(found->second));
    }
    return series;
}

// Fuel-group hours: the sum of the group's types in the hours every one of them reports.
std::map<std::string_view, Hourly> group_hours(const std::map<std::string, Hourly>& by_type, HourWindow window)
{
    std::map<std::string_view, std::vector<const Hourly*>> grouped;
    for (const auto& [type, values] : by_type) {
        grouped[fuel_group(type)].push_back(&values);
    }
    std::map<std::string_view, Hourly> groups;
    for (const auto& [group, members] : grouped) {
        Hourly& sums = groups[group];
        for (auto hour = window.begin; hour < window.end; hour += std::chrono::hours(1)) {
            double sum = 0;
            bool complete = true;
            for (const auto* values : members) {
                const auto found = values->find(hour);
                complete = complete && found != values->end();
                sum += found == values->end() ? 0 : found->second;
            }
            if (complete) {
                sums[hour] = sum;
            }
        }
    }
    return groups;
}

// One daily board in the electricity-board format (version 1): per zone its UTC hours, hourly load,
// generation by fuel group and by production type, and euro prices where they were asked for, and the
// UTC-day mean MW of each reported production type (null where a type misses an hour). The zone's
// coverage word: "complete" when every reported type has all 24 hours, "partial" when some type misses
// one, "missing" when the answer failed or held no type.
json::Value daily_board(std::chrono::sys_days day, const std::map<std::string, ZoneDay>& zones)
{
    json::Value board_zones = json::Value::array();
    const auto window = utc_day_window(day);
    const json::Value hours = hour_stamps(window);
    for (const auto& code : zone_codes()) {
        const auto found = zones.find(std::string(code.zone));
        const ZoneDay* zone_day = found == zones.end() ? nullptr : &found->second;
        json::Value by_type = json::Value::object();
        json::Value hourly_by_type = json::Value::object();
        json::Value by_group = json::Value::object();
        std::string coverage = "missing";
        if (zone_day && zone_day->generation && !zone_day->generation->empty()) {
            coverage = "complete";
            for (const auto& [type, values] : *zone_day->generation) {
                const auto mean = complete_mean(values, window);
                by_type[type] = json::number_or_null(mean);
                hourly_by_type[type] = board_series(values, window);
                if (!mean) {
                    coverage = "partial";
                }
            }
            for (const auto& [group, values] : group_hours(*zone_day->generation, window)) {
                by_group[std::string(group)] = board_series(values, window);
            }
        }
        json::Value zone = json::Value::object();
        zone["code"] = std::string(code.zone);
        zone["countries"] = countries_of(code.zone);
        zone["hours"] = hours;
        if (zone_day && zone_day->load) {
            zone["loadMw"] = board_series(*zone_day->load, window);
        }
        zone["generationMw"] = std::move(by_group);
        zone["generationByTypeMw"] = std::move(hourly_by_type);
        if (zone_day && zone_day->price) {
            zone["priceCurrency"] = "EUR";
            zone["hourlyPriceEur"] = board_series(*zone_day->price, window);
        }
        zone["coverage"] = coverage;
        zone["dailyGenerationByTypeMw"] = std::move(by_type);
        board_zones.push_back(std::move(zone));
    }
    json::Value board = json::Value::object();
    board["day"] = utc::format_day(day);
    board["version"] = 1;
    board["sample"] = false;
    board["zones"] = std::move(board_zones);
    return board;
}

// The market board's input of the day: the day's board with each registry border's hourly flows both ways,
// `forwardMw` towards `to` and `reverseMw` towards `from` (null where an hour is missing; absent where the
// answer failed, so that a border is kept hour by hour only when both ways were answered).
json::Value day_market_board(json::Value board, const Flows& flows, HourWindow day)
{
    const json::Value hours = hour_stamps(day);
    json::Value borders = json::Value::array();
    for (const auto& border : board_borders()) {
        json::Value entry = json::Value::object();
        entry["id"] = std::string(border.from) + "--" + std::string(border.to);
        entry["from"] = std::string(border.from);
        entry["to"] = std::string(border.to);
        entry["hours"] = hours;
        const auto forward = flows.find({ border.from, border.to });
        const auto reverse = flows.find({ border.to, border.from });
        if (forward != flows.end()) {
            entry["forwardMw"] = board_series(forward->second, day);
        }
        if (reverse != flows.end()) {
            entry["reverseMw"] = board_series(reverse->second, day);
        }
        borders.push_back(std::move(entry));
    }
    board["borders"] = std::move(borders);
    return board;
}

}

json::Value capture_day(std::chrono::sys_days day, Scope scope,
    const std::function<Result<std::string>(const QueryParameters&)>& get, const DayProgress& progress)
{
    const bool wants_electricity = scope == Scope::All || scope == Scope::Electricity;
    const bool wants_prices = scope == Scope::All || scope == Scope::Prices;
    const bool wants_boards = scope == Scope::All || scope == Scope::GenerationWeek;
    const bool wants_market_board = wants_electricity || wants_prices;
    const auto utc = utc_day_window(day);
    const auto market = market_day_window(day);
    // One request per zone covers both the market day (which starts the evening before) and the UTC day.
    const HourWindow asked { std::min(utc.begin, market.begin), std::max(utc.end, market.end) };

    std::vector<Planned> plan;
    for (const auto& code : zone_codes()) {
        if (wants_electricity || wants_prices) {
            plan.push_back({ Reading::Load, code.zone, code.eic });
        }
        if (wants_electricity || wants_boards) {
            plan.push_back({ Reading::Generation, code.zone, code.eic });
        }
        if (wants_prices) {
            plan.push_back({ Reading::Price, code.zone, code.eic });
        }
    }
    if (wants_market_board) {
        for (const auto& border : board_borders()) {
            const auto from_eic = *eic_of(border.from);
            const auto to_eic = *eic_of(border.to);
            plan.push_back({ Reading::Flow, border.to, to_eic, 6, border.from, from_eic });
            plan.push_back({ Reading::Flow, border.from, from_eic, 6, border.to, to_eic });
        }
    }

    if (wants_boards) {
        for (int week_day = 0; week_day < 6; ++week_day) {
            for (const auto& code : zone_codes()) {
                plan.push_back({ Reading::Generation, code.zone, code.eic, week_day });
            }
        }
    }

    const auto total = uint32_t(plan.size());
    // Per day of the week, per zone.
    std::array<std::map<std::string, ZoneDay>, 7> week;
    auto& zones = week[6];
    // Failures grouped by reading and sentence, naming the zones, so that one cause gives one sentence.
    std::map<std::pair<Reading, std::string>, std::vector<std::string>> failures;
    Flows flows;
    // After a refused key every further request would be refused too: they are not sent.
    std::optional<std::string> key_refused;
    // One sentence per request whose answer held values no reading can take.
    std::vector<std::string> dropped_notes;
    uint32_t completed = 0;
    if (total > 0) {
        progress(0, total);
    }
    for (const auto& planned : plan) {
        const HourWindow window = planned.reading == Reading::Flow ? utc
            : planned.week_day == 6                                ? asked
                                    : utc_day_window(day - std::chrono::days(6 - planned.week_day));
        Result<std::string> body = key_refused ? Result<std::string>(fail(*key_refused))
                                               : get(query_for(planned.reading, planned.eic, planned.from_eic, window));
        Result<EntsoeDocument> document
            = body ? read_answer(*body, window) : Result<EntsoeDocument>(fail(body.error()));
        if (document) {
            if (auto dropped = drop_impossible_values(planned.reading, *document)) {
                dropped_notes.push_back(dropped_sentence(planned.reading, request_name(planned), *dropped));
            }
        }
        if (document && planned.reading == Reading::Flow) {
            flows[{ planned.from_zone, planned.zone }] = whole_answer(*document);
        } else if (document) {
            take_answer(planned.reading, *document, week[size_t(planned.week_day)][std::string(planned.zone)]);
        } else {
            const auto& sentence = document.error().message;
            if (sentence.starts_with("ENTSO-E did not accept the API key")) {
                key_refused = sentence;
            }
            auto& failed_zones = failures[{ planned.reading, sentence }];
            auto name = request_name(planned);
            if (std::ranges::find(failed_zones, name) == failed_zones.end()) {
                failed_zones.push_back(std::move(name));
            }
        }
        progress(++completed, total);
    }

    json::Value capture = json::Value::object();
    const std::string day_text = utc::format_day(day);
    if (wants_electricity) {
        feeds::ElectricityFeed feed { .day = day_text };
        for (const auto country : zone_countries()) {
            feed.rows.push_back(electricity_row(country, zones, utc));
        }
        capture["electricity"] = electricity_value(feed);
    }
    if (wants_prices) {
        feeds::PriceFeed feed { .date = day_text,
            .attribution = "ENTSO-E Transparency Platform · Day-ahead prices (12.1.D), Brussels market-day means, and "
                           "actual total load (6.1.A), requested directly." };
        for (const auto country : zone_countries()) {
            for (const auto zone_code : quillon_lib::energy_snapshot::generation::registered_zones(country)) {
                const auto found = zones.find(std::string(zone_code));
                const ZoneDay* zone = found == zones.end() ? nullptr : &found->second;
                feeds::Zone entry { .code = std::string(zone_code), .country = std::string(country) };
                if (zone && zone->price) {
                    entry.avgPriceEur = finite_only(complete_mean(*zone->price, market));
                }
                if (zone && zone->load) {
                    entry.avgLoadMw = finite_only(complete_mean(*zone->load, market));
                }
                // A weight that is not a finite number is written as null and weighs nothing.
                entry.completeLoadWeight = entry.avgLoadMw.has_value();
                feed.zones.push_back(std::move(entry));
            }
        }
        capture["prices"] = feeds::to_value(feed);
    }
    if (wants_market_board) {
        capture["marketBoard"] = day_market_board(daily_board(day, zones), flows, utc);
    }
    if (wants_boards) {
        json::Value boards = json::Value::array();
        for (int week_day = 0; week_day < 7; ++week_day) {
            boards.push_back(daily_board(day - std::chrono::days(6 - week_day), week[size_t(week_day)]));
        }
        capture["boards"] = std::move(boards);
    }
    if (!failures.empty() || !dropped_notes.empty()) {
        std::string warning;
        for (const auto& [cause, zone_list] : failures) {
            std::string names;
            for (const auto& zone : zone_list) {
                names += (names.empty() ? "" : ", ") + zone;
            }
            // A cause that struck every request of its reading (a refused key, a service down) is said once
            // rather than naming every zone or border.
            const bool flows = cause.first == Reading::Flow;
            if (zone_list.size() > 1
                && zone_list.size() == (flows ? 2 * board_borders().size() : zone_codes().size())) {
                names = flows ? "every border both ways" : "every zone";
            }
            warning += (warning.empty() ? "" : " ") + std::string(reading_name(cause.first)) + " for " + names + ": "
                + cause.second;
        }
        for (const auto& note : dropped_notes) {
            warning += (warning.empty() ? "" : " ") + note;
        }
        capture["warning"] = warning;
    }
    return capture;
}
}

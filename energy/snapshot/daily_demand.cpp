// Observed daily load and the electricity feed's notes about it.
#include "energy/snapshot/daily_demand.h"

#include "energy/records/directory.h"
#include "energy/services/direct_addresses.h"
#include "energy/services/proxy_settings.h"
#include "energy/sources/registered_zones.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace quillon_lib::energy_snapshot::dated {

namespace {

constexpr int64_t hour_ms = 3'600'000;

const ampora::json::Value* text_member(const ampora::json::Value& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? &*found : nullptr;
}

// The one zone element of `code`; none when it is missing or listed twice.
const ampora::json::Value* single_zone(const ampora::json::Value& zones, std::string_view code)
{
    // The search goes on after a match, because a second element with the same code makes it
    // unclear which load is right, and the answer is then null.
    const ampora::json::Value* match = nullptr;
    for (const auto& zone : zones) {
        if (!zone.is_object())
            continue;
        auto zone_code = text_member(zone, "code");
        if (!zone_code || zone_code->get_ref<const std::string&>() != code)
            continue;
        if (match)
            return nullptr;
        match = &zone;
    }
    return match;
}

// The exact size is checked here so that observed_load can index the array afterwards without
// further bounds checks.
bool shaped_array(const ampora::json::Value& zone, const char* name, size_t size)
{
    auto found = zone.find(name);
    return found != zone.end() && found->is_array() && found->size() == size;
}

// DE-LU is a zone shared by two countries, so its load can't be given to either one. Countries
// without registered zones are left out too.
bool has_reporting_zones(std::string_view country_code)
{
    auto zones = generation::registered_zones(country_code);
    return !zones.empty() && std::find(zones.begin(), zones.end(), "DE-LU") == zones.end();
}

// Looks for the full-day key only; a part-day reading is stored as demandObservedHours and doesn't
// count.
bool holds_demand(const Country& country)
{
    return std::any_of(country.metrics.begin(), country.metrics.end(),
        [](const Metric& metric) { return metric.key == "demand" && metric.source == "electricity"; });
}

}

// Adds up the loads hour by hour over all of the country's zones. Structural faults, such as a
// missing zone or a wrong time stamp, reject the board for this country, while a missing reading
// costs only its hour.
std::optional<ObservedLoad> observed_load(
    const ampora::json::Value& board, std::string_view country_code, std::string_view day)
{
    if (!board.is_object())
        return std::nullopt;
    auto board_day = text_member(board, "day");
    if (!board_day || board_day->get_ref<const std::string&>() != day)
        return std::nullopt;
    if (auto sample = board.find("sample"); sample != board.end() && *sample == true)
        return std::nullopt;
    auto start = ampora::utc::parse_day(day);
    if (!start)
        return std::nullopt;
    if (!has_reporting_zones(country_code))
        return std::nullopt;
    auto zones = board.find("zones");
    if (zones == board.end() || !zones->is_array())
        return std::nullopt;

    int64_t start_ms = std::chrono::duration_cast<std::chrono::milliseconds>(start->time_since_epoch()).count();
    // An hour stays complete only if every zone has a usable load for it. Sums may hold some
    // zones' loads for an incomplete hour, so they must be read together with this flag.
    std::array<double, 24> sums {};
    std::array<bool, 24> complete;
    complete.fill(true);
    for (std::string_view code : generation::registered_zones(country_code)) {
        auto zone = single_zone(*zones, code);
        if (!zone)
            return std::nullopt;
        // These checks must precede the at() calls and indexing below, which rely on one country
        // and 24 entries in both hourly arrays.
        if (!shaped_array(*zone, "countries", 1) || !shaped_array(*zone, "hours", 24)
            || !shaped_array(*zone, "loadMw", 24))
            return std::nullopt;
        const auto& only_country = zone->at("countries")[0];
        if (!only_country.is_string() || only_country.get_ref<const std::string&>() != country_code)
            return std::nullopt;
        const auto& hours = zone->at("hours");
        const auto& loads = zone->at("loadMw");
        for (size_t hour = 0; hour < 24; ++hour) {
            const auto& stamp = hours[hour];
            // Stamps are milliseconds since the Unix epoch. For 2026-01-05, hour 0 must be
            // 1767571200000 and hour 1 must be 1767574800000. One differing stamp rejects the
            // board, since a load would otherwise be booked to the wrong hour.
            int64_t expected = start_ms + static_cast<int64_t>(hour) * hour_ms;
            bool exact = (stamp.is_number_integer() && stamp.get<int64_t>() == expected)
                || (stamp.is_number_unsigned() && expected >= 0 && stamp.get<uint64_t>() == uint64_t(expected));
            if (!exact)
                return std::nullopt;
            const auto& load = loads[hour];
            // Zero is a valid load. A negative or non-numeric one marks the hour incomplete for
            // the whole country, whatever the other zones report.
            if (load.is_number() && load.get<double>() >= 0)
                sums[hour] += load.get<double>();
            else
                complete[hour] = false;
        }
    }
    ObservedLoad observed;
    double mwh = 0;
    for (size_t hour = 0; hour < 24; ++hour) {
        // With two zones and one null load at hour 3, the result has 23 complete hours and the
        // other zone's load at hour 3 is left out.
        if (!complete[hour])
            continue;
        ++observed.complete_hours;
        mwh += sums[hour];
    }
    if (observed.complete_hours == 0)
        return std::nullopt;
    // A load in MW held for one hour is the same number of MWh, so 24 hours at 5000 MW give
    // 120,000 MWh, or 120 GWh.
    observed.gwh = mwh / 1000;
    return observed;
}

namespace {

// Matches the opening of the older coverage note that attach_observed_load removes. The note it
// adds starts differently, so the two can't be confused.
constexpr std::string_view incomplete_load_note = "ENTSO-E load coverage is incomplete";

struct ChosenLoad {
    ObservedLoad load;
    bool published = false;
};

// A board that is absent counts like one without usable load. The published board wins only with
// strictly more complete hours: 21 against 20 picks it, 20 against 20 keeps the direct one.
std::optional<ChosenLoad> choose_load(const board::BoardInputs& inputs, std::string_view code)
{
    auto direct = inputs.direct ? observed_load(*inputs.direct, code, inputs.day) : std::nullopt;
    auto published = inputs.published ? observed_load(*inputs.published, code, inputs.day) : std::nullopt;
    if (published && (!direct || published->complete_hours > direct->complete_hours))
        return ChosenLoad { *published, true };
    if (direct)
        return ChosenLoad { *direct, false };
    return std::nullopt;
}

// At least one count must be above zero; the caller returns early when both are zero. Counts of 12
// and 3 give the sentence about 12 full countries and 3 partial ones.
std::string hourly_summary(size_t complete, size_t partial)
{
    if (complete > 0 && partial > 0)
        return "Hourly demand covers all 24 UTC hours in " + std::to_string(complete)
            + " countries and part of the day in " + std::to_string(partial) + ".";
    if (complete > 0)
        return std::to_string(complete) + " countries have complete daily demand from hourly readings.";
    return std::to_string(partial) + " countries have demand readings for part of the UTC day.";
}

}

// Works in two stages: it first settles each country's reading and counts full and partial days,
// then updates the electricity result from those counts. Countries that already hold a demand keep
// their figures and notes.
ampora::Result<void> attach_observed_load(std::vector<Country>& countries, std::vector<FeedResult>& feed_results,
    std::vector<EnergySource>& sources, const board::BoardInputs& inputs)
{
    const std::string published_url = proxy_url("entsoe/board?date=" + inputs.day);
    const std::string load_url = direct_addresses().entsoe_web + "/load-domain/r2/totalLoadR2/show";
    size_t complete = 0;
    size_t partial = 0;
    bool used_published = false;
    for (auto& country : countries) {
        if (holds_demand(country))
            continue;
        auto chosen = choose_load(inputs, country.code);
        if (!chosen)
            continue;
        used_published = used_published || chosen->published;
        // The old note says that no total is given for lack of coverage, which would clash with
        // the reading attached below.
        std::erase_if(country.notes, [](const std::string& note) { return note.starts_with(incomplete_load_note); });
        country.notes.push_back("ENTSO-E load coverage for " + inputs.day + ": "
            + std::to_string(chosen->load.complete_hours)
            + "/24 complete UTC hours across every national bidding zone. Source: "
            + (chosen->published ? published_url : load_url));
        // Only 24 complete hours may be stored as demand. A shorter sum gets its own key and a
        // label with its hours, so it can't pass for a daily total in holds_demand.
        if (chosen->load.complete_hours == 24) {
            country.loadCoverage = 1.0;
            country.record("electricity", "demand", "Electricity demand", chosen->load.gwh, "GWh");
            ++complete;
        } else {
            country.record("electricity", "demandObservedHours",
                "Electricity demand · " + std::to_string(chosen->load.complete_hours) + "/24 UTC hours",
                chosen->load.gwh, "GWh");
            ++partial;
        }
    }
    if (complete + partial == 0)
        return {};
    auto electricity = std::find_if(
        feed_results.begin(), feed_results.end(), [](const FeedResult& result) { return result.key == "electricity"; });
    // The countries keep their readings even when there is no electricity result to update.
    if (electricity == feed_results.end())
        return {};
    // A feed that was unavailable becomes partial even if all readings attached here cover the
    // full day. One that was available stays so unless some reading is partial.
    if (partial > 0 || electricity->status == FeedStatus::Unavailable)
        electricity->status = FeedStatus::Partial;
    if (electricity->outcome != FeedOutcome::Error)
        electricity->outcome = FeedOutcome::Reported;
    electricity->reportedDate = inputs.day;
    bool has_source = std::any_of(
        sources.begin(), sources.end(), [](const EnergySource& source) { return source.key == "electricity"; });
    if (!has_source) {
        auto made = source("electricity", "ENTSO-E Transparency Platform", inputs.day, "entsoe/board", SampleData::No,
            "ENTSO-E actual total load (6.1.A). Each country records its source and observed UTC hours.");
        // By this point the countries and the feed's status, outcome and date have changed, so a
        // caller that gets this error holds updated records.
        if (!made)
            return ampora::fail(made.error());
        // When every reading came from the direct board, the source links to the load page instead
        // of the published board. One published reading is enough to keep the address that
        // source() set.
        if (!used_published)
            made->url = load_url;
        electricity->sourceUrl = made->url;
        sources.push_back(std::move(*made));
        // The old detail is dropped only along with a newly made source. An error text stays and
        // the summary is appended to it.
        if (electricity->outcome == FeedOutcome::Reported)
            electricity->detail.clear();
    }
    if (!electricity->detail.empty())
        electricity->detail += ' ';
    electricity->detail += hourly_summary(complete, partial) + " Each reading shows its coverage and source.";
    return {};
}

// Counts full-day demands, so readings from attach_observed_load are included only if that
// function ran first.
void describe_daily_demand(const std::vector<Country>& countries, FeedResult& electricity)
{
    if (electricity.status == FeedStatus::Unavailable)
        return;
    size_t reporting = 0;
    size_t complete = 0;
    for (const auto& country : countries) {
        // Countries that can't have a national total stay out of both numbers, so they never cause
        // a shortfall.
        if (!has_reporting_zones(country.code))
            continue;
        ++reporting;
        if (holds_demand(country))
            ++complete;
    }
    if (reporting == 0)
        return;
    // The status can only go down here: a complete count leaves a partial feed partial.
    if (complete < reporting)
        electricity.status = FeedStatus::Partial;
    electricity.detail += " Complete national daily demand: " + std::to_string(complete) + " of "
        + std::to_string(reporting) + " reporting countries.";
}

// Takes one of three paths: a feed with no data at all gets the note as its whole detail, other
// reported or no-data results get it in front of their detail, and any other outcome, such as an
// error, is left alone.
void describe_incomplete_day(FeedResult& electricity)
{
    static constexpr std::string_view note = "The UTC day is not complete. Daily totals appear after the day ends.";
    if (electricity.outcome == FeedOutcome::NoData && electricity.status == FeedStatus::Unavailable) {
        electricity.detail = note;
        return;
    }
    if (electricity.outcome != FeedOutcome::Reported && electricity.outcome != FeedOutcome::NoData)
        return;
    std::string detail = std::string(note) + " " + electricity.detail;
    // With an empty old detail the joined text ends in a space, which this trims. The note itself
    // is never blank, so the search always finds a character to stop at.
    detail.erase(detail.find_last_not_of(" \t\n\r\f\v") + 1);
    electricity.detail = std::move(detail);
}

}

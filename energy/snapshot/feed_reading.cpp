// The gas, electricity and price readers of a requested day and the result step they share.
#include "energy/snapshot/feed_reading.h"

#include "energy/records/directory.h"
#include "energy/services/direct_addresses.h"
#include "energy/services/fetch.h"
#include "energy/snapshot/adders.h"
#include "energy/snapshot/capture_records.h"
#include "energy/sources/registered_zones.h"

#include <algorithm>
#include <string>
#include <utility>

namespace quillon_lib::energy_snapshot::dated {

namespace {

constexpr std::string_view direct_entsoe_label = "Direct ENTSO-E API";
constexpr std::string_view direct_and_dated_label = "Direct ENTSO-E API and Morvane dated API";

FeedResult failure(std::string_view key, std::string text)
{
    return unavailable_feed(key, FeedOutcome::Error, std::move(text));
}

// The note decides outcome, date and text, but the status is Unavailable whatever the outcome is.
FeedResult noted(std::string_view key, FeedNote note)
{
    return FeedResult { .reportedDate = std::move(note.reportedDate),
        .outcome = note.outcome,
        .key = std::string(key),
        .status = FeedStatus::Unavailable,
        .detail = std::move(note.detail) };
}

Sample sample_of(bool sample) { return sample ? Sample::Yes : Sample::No; }

// A figure is identified by its key together with its source, so the same key from another feed
// does not count.
bool has_figure(const Country& country, std::string_view key, std::string_view source)
{
    return std::ranges::any_of(
        country.metrics, [&](const Metric& metric) { return metric.key == key && metric.source == source; });
}

bool has_source(const Country& country, std::string_view source)
{
    return std::ranges::any_of(country.metrics, [&](const Metric& metric) { return metric.source == source; });
}

// Counts countries, not figures: one with three metrics of the source adds 1.
size_t countries_with(const CountryTable& countries, std::string_view source)
{
    return static_cast<size_t>(
        std::ranges::count_if(countries, [&](const auto& entry) { return has_source(entry.second, source); }));
}

// The result every reader ends with when it has a source: the copy in place when it holds
// figures of the feed, and the feed result that says how many countries and from where.
void final_step(
    DayCapture& capture, CountryTable working, EnergySource source, std::string_view label, std::string_view key)
{
    // The feed's key doubles as the source name on its metrics. Figures that other feeds put into
    // the same table are therefore not counted.
    size_t count = countries_with(working, key);
    // Returning here drops the working copy, so capture.countries stays as it was and no source is
    // recorded.
    if (count == 0) {
        capture.feedResults.push_back(
            unavailable_feed(key, FeedOutcome::NoData, "The source returned no country readings."));
        return;
    }
    // The only place where a reader's copy replaces the shared table. A reader that stops earlier
    // leaves the countries untouched.
    capture.countries = std::move(working);
    FeedResult result { .reportedDate = source.date, .key = std::string(key) };
    // With 27 countries and the direct label, the day itself reads "27 countries · Direct ENTSO-E
    // API". Any other date reads "Saved readings for 2026-01-04. 27 countries · ..." and is marked
    // Unavailable, although its figures and source are still kept.
    if (source.date == capture.day) {
        result.detail = std::to_string(count) + " countries · " + std::string(label);
        result.status = FeedStatus::Available;
        result.outcome = FeedOutcome::Reported;
    } else {
        result.detail
            = "Saved readings for " + source.date + ". " + std::to_string(count) + " countries · " + std::string(label);
        result.status = FeedStatus::Unavailable;
        result.outcome = FeedOutcome::OtherDay;
    }
    // Moved last, because the date is read from it above.
    capture.sources.push_back(std::move(source));
    capture.feedResults.push_back(std::move(result));
}

ampora::Result<void> read_gas(DayCapture& capture, std::string_view key, Capture::Gas feed)
{
    CountryTable working = capture.countries;
    // Two layers of failure: TRY passes up a worker that ended abnormally, while the inner error
    // is a note about the feed and becomes its result.
    auto joined = TRY(feed.worker->join());
    if (!joined) {
        capture.feedResults.push_back(noted(key, std::move(joined).error()));
        return {};
    }
    GasCapture gas = std::move(*joined);
    // Any key other than "storage" is read as LNG.
    const GasKind kind = key == "storage" ? GasKind::Storage : GasKind::Lng;
    // On success this holds sentences about readings that were left out; they are added to the
    // detail at the end.
    auto dropped = add_possible_gas(working, gas.feed, kind);
    if (!dropped) {
        capture.feedResults.push_back(failure(key, dropped.error().message));
        return {};
    }
    // The slot is optional and is filled before the countries are counted, so the feed is stored
    // there even if final_step then reports no data.
    if (feed.slot)
        *feed.slot = to_value(gas.feed);
    final_step(capture, std::move(working), std::move(gas.source), gas.label, key);
    // final_step has pushed exactly one result on either of its paths, so back() is this feed's
    // own.
    for (const std::string& sentence : *dropped)
        capture.feedResults.back().detail += " " + sentence;
    return {};
}

// The day's published table: the worker's answer when there is a worker, else fetched now. The
// outer failure is a worker that ended abnormally.
ampora::Result<ampora::Result<ElectricityFeed>> table_of(const DayCapture& capture, TableWorker* worker)
{
    if (worker)
        return worker->join();
    // in_place wraps the fetch's answer as the outer success. A failed fetch thus stays an inner
    // error that becomes a feed result, instead of being passed up by TRY like a broken worker.
    return ampora::Result<ampora::Result<ElectricityFeed>>(
        std::in_place, fetch<ElectricityFeed>("entsoe/table?date=" + capture.day));
}

// Why the table cannot fill in: its failure or the note that it is not the day's.
std::optional<std::string> table_problem(const DayCapture& capture, const ampora::Result<ElectricityFeed>& table)
{
    if (!table)
        return table.error().message;
    // observed() answers a note when the table cannot stand for the requested day, and nothing
    // when it can.
    if (auto note = observed(capture.day, table->day, sample_of(table->sample)))
        return note->detail;
    return std::nullopt;
}

// Each national-zone country holds its demand, and a single-zone one also its gas generation and
// renewables share; shared-zone countries and those without zones are not asked.
bool direct_complete(const CountryTable& countries)
{
    for (const auto& [code, country] : countries) {
        auto zones = generation::registered_zones(code);
        // Such countries are passed over, so they can never be the reason for asking the table.
        if (zones.empty() || std::ranges::find(zones, "DE-LU") != zones.end())
            continue;
        if (!has_figure(country, "demand", "electricity"))
            return false;
        // Only single-zone countries are held to all three figures. A country with two zones is
        // complete with its demand alone; one with a single zone and no renewables share makes the
        // whole answer false.
        if (zones.size() == 1
            && (!has_figure(country, "gasGeneration", "electricity")
                || !has_figure(country, "renewablesShare", "electricity")))
            return false;
    }
    return true;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

// One table country's figures added where the direct part left them out. Answers whether any was.
ampora::Result<bool> merge_table_country(CountryTable& working, const Country& table, const std::string& table_url)
{
    // The qualified name is needed: the pointer being declared is already in scope here and hides
    // the function.
    Country* country = TRY(energy_snapshot::country(working, table.code, table.name));
    std::vector<std::string> labels;
    for (const Metric& metric : table.metrics) {
        // A figure from the direct part wins over the table's figure with the same key and source.
        if (has_figure(*country, metric.key, metric.source))
            continue;
        country->metrics.push_back(metric);
        labels.push_back(metric.label);
    }
    // Nothing was taken from the table, so coverage and notes must keep describing the direct
    // figures.
    if (labels.empty())
        return false;
    country->loadCoverage = table.loadCoverage;
    constexpr std::string_view load_note = "ENTSO-E load coverage is incomplete";
    constexpr std::string_view production_note = "Production observations are incomplete";
    bool table_production_note
        = std::ranges::any_of(table.notes, [&](const std::string& note) { return starts_with(note, production_note); });
    // Load notes go in any case, since coverage is now the table's. Production notes go only if
    // the table has none of its own. The table's notes are added right after, so one still true
    // comes back.
    std::erase_if(country->notes, [&](const std::string& note) {
        return starts_with(note, load_note) || (!table_production_note && starts_with(note, production_note));
    });
    // Compared by full text, so a note that both sides share appears once.
    for (const std::string& note : table.notes)
        if (std::ranges::find(country->notes, note) == country->notes.end())
            country->notes.push_back(note);
    std::string joined;
    // Labels "A" and "B" become "A, B", which names in the country's note exactly the figures that
    // came from the table.
    for (const std::string& label : labels)
        joined += (joined.empty() ? "" : ", ") + label;
    country->notes.push_back("Morvane dated table · " + joined + " · " + table_url);
    return true;
}

ampora::Result<void> read_electricity(DayCapture& capture, std::string_view key, Capture::Electricity feed)
{
    // All work happens on a copy, so each early return below leaves the shared countries as they
    // were.
    CountryTable working = capture.countries;
    bool direct_used = false;
    if (feed.direct && !observed(capture.day, feed.direct->day, sample_of(feed.direct->sample))) {
        // A second copy for the direct part: if adding fails midway or brings no electricity
        // figures, it is dropped and the table starts from a clean working copy. The direct
        // failure itself is not reported.
        CountryTable direct = working;
        if (add_electricity(direct, *feed.direct) && countries_with(direct, "electricity") > 0) {
            working = std::move(direct);
            direct_used = true;
        }
    }
    auto made = source("electricity", "ENTSO-E Transparency Platform", capture.day, "entsoe/table", SampleData::No,
        "ENTSO-E Transparency Platform · Actual total load (6.1.A) and actual generation by production type "
        "(16.1.B).");
    if (!made) {
        // The table worker, if any, is still joined by its owner; its answer is dropped.
        capture.feedResults.push_back(failure(key, made.error().message));
        return {};
    }
    EnergySource record = std::move(*made);
    // Kept apart because record.url is changed below, while the country notes and a mixed result
    // still need the table's address.
    const std::string table_url = record.url;

    // Without direct figures the table is the only source, so any problem with it ends the feed
    // with that problem as its result.
    if (!direct_used) {
        auto table = TRY(table_of(capture, feed.table));
        if (!table) {
            capture.feedResults.push_back(failure(key, table.error().message));
            return {};
        }
        if (auto note = observed(capture.day, table->day, sample_of(table->sample))) {
            capture.feedResults.push_back(noted(key, std::move(*note)));
            return {};
        }
        if (auto added = add_electricity(working, *table); !added) {
            capture.feedResults.push_back(failure(key, added.error().message));
            return {};
        }
        final_step(capture, std::move(working), std::move(record), dated_proxy_label, key);
        return {};
    }

    // From here the direct figures are in place, and the recorded address is theirs unless the
    // table adds something.
    record.url = direct_addresses().entsoe_web + "/generation/r2/actualGenerationPerProductionType/show";
    std::string label(direct_entsoe_label);
    // A complete direct part never waits for the table: its worker is joined, unread, by its owner.
    if (!direct_complete(working)) {
        auto table = TRY(table_of(capture, feed.table));
        // The table is read into an empty set of countries, so that merge_table_country can
        // compare it figure by figure with the direct part.
        CountryTable filled;
        std::optional<std::string> problem = table_problem(capture, table);
        if (!problem)
            if (auto added = add_electricity(filled, *table); !added)
                problem = added.error().message;
        // Not fatal, because the direct figures stand on their own. The reason is appended to the
        // label and so reaches the person in the feed's detail.
        if (problem) {
            label += ". Published table: " + *problem;
        } else {
            bool added_any = false;
            for (const auto& [code, country] : filled) {
                auto merged = merge_table_country(working, country, table_url);
                // A failed merge gives up the whole feed, direct figures included; the countries
                // merged so far existed only in the working copy.
                if (!merged) {
                    capture.feedResults.push_back(failure(key, merged.error().message));
                    return {};
                }
                // The merge has already run above, so the short circuit skips no country.
                added_any = added_any || *merged;
            }
            // A table that had nothing new leaves the label, the address and the attribution
            // purely direct.
            if (added_any) {
                label = direct_and_dated_label;
                record.url = table_url;
                record.attribution += " Country notes identify readings filled from the dated table. Other daily "
                                      "readings came directly from ENTSO-E.";
            }
        }
    }
    final_step(capture, std::move(working), std::move(record), label, key);
    return {};
}

// The zone prices as a feed, or the feed result that says why there is none.
std::expected<PriceFeed, FeedResult> zone_price_feed(
    const DayCapture& capture, std::string_view key, Capture::ZonePrices zone_prices)
{
    // A text in place of prices is the reason why there are none and goes straight into the
    // result.
    if (auto* text = std::get_if<std::string>(&zone_prices))
        return std::unexpected(failure(key, std::move(*text)));
    // A document already at hand is read without a fetch. The fetch below serves the one case
    // left, when neither a text nor a document was given.
    if (auto* document = std::get_if<ampora::json::Value>(&zone_prices)) {
        auto read = read_price_feed(*document);
        // The reader's own words name types the person never sees; the place is what helps.
        if (!read)
            return std::unexpected(failure(key,
                "The data proxy's zone prices are unreadable at " + ampora::json::record::path_text(read.error().at)
                    + ". Refresh the prices source later."));
        return std::move(*read);
    }
    auto fetched = fetch<PriceFeed>("power/latest?date=" + capture.day);
    if (!fetched)
        return std::unexpected(failure(key, fetched.error().message));
    return std::move(*fetched);
}

ampora::Result<void> read_prices(DayCapture& capture, std::string_view key, Capture::Prices feed)
{
    CountryTable working = capture.countries;
    std::string attribution;
    bool direct_used = false;
    if (feed.direct) {
        // The trial copy and its separate attribution belong together: prices() sets the
        // attribution before adding can fail, so a failed direct try would otherwise leave its
        // words on the zone prices.
        CountryTable direct = working;
        std::string direct_attribution;
        // prices() answers nothing on success, hence the negation. Success alone is not enough: at
        // least one country must also hold a price, or the zone prices are used instead.
        if (!prices(capture.day, direct_attribution, direct, *feed.direct) && countries_with(direct, "prices") > 0) {
            working = std::move(direct);
            attribution = std::move(direct_attribution);
            direct_used = true;
        }
    }
    if (!direct_used) {
        auto zone = zone_price_feed(capture, key, std::move(feed.zonePrices));
        if (!zone) {
            capture.feedResults.push_back(std::move(zone).error());
            return {};
        }
        // Checked here as well as inside prices(), so that a feed of another day never reaches the
        // slot below.
        if (auto note = observed(capture.day, zone->date, sample_of(zone->sample))) {
            capture.feedResults.push_back(noted(key, std::move(*note)));
            return {};
        }
        // Only an empty slot is filled; a value already there is kept.
        if (feed.slot && !*feed.slot)
            *feed.slot = to_value(*zone);
        if (auto note = prices(capture.day, attribution, working, *zone)) {
            capture.feedResults.push_back(noted(key, std::move(*note)));
            return {};
        }
    }
    // Built after the figures, unlike in read_electricity, because the attribution is known only
    // once prices() has run.
    auto made
        = source("prices", "Day-ahead electricity prices", capture.day, "power/latest", SampleData::No, attribution);
    if (!made) {
        capture.feedResults.push_back(failure(key, made.error().message));
        return {};
    }
    std::string_view label = dated_proxy_label;
    // The record was made with the address of the zone prices, so direct figures need their own
    // address and label.
    if (direct_used) {
        made->url = direct_addresses().entsoe_web + "/transmission-domain/r2/dayAheadPrices/show";
        label = direct_entsoe_label;
    }
    final_step(capture, std::move(working), std::move(*made), label, key);
    return {};
}

}

std::optional<FeedNote> prices(
    std::string_view day, std::string& attribution, CountryTable& countries, const PriceFeed& feed)
{
    // Asked first, so a feed that does not fit the day changes neither the attribution nor the
    // countries.
    if (auto note = observed(day, feed.date, sample_of(feed.sample)))
        return note;
    // Set before the figures are added: after an error the caller's attribution is already
    // changed, and its countries may be as well, so both should be copies.
    attribution = feed.attribution;
    if (auto added = add_prices(countries, feed); !added)
        return FeedNote { .detail = added.error().message, .outcome = FeedOutcome::Error };
    return std::nullopt;
}

// An error comes back only when a worker ended abnormally, and then no feed result was added.
// Every other problem is told through capture.feedResults, which gains exactly one entry per
// successful return.
ampora::Result<void> Capture::read(DayCapture& capture, std::string_view key, Capture feed)
{
    // The reader is chosen by the type held in parts, not by the key, so the two have to agree.
    // The branches are decided at compile time, since each reader accepts only its own type;
    // whatever is neither Gas nor Electricity goes to read_prices.
    return std::visit(
        [&](auto&& parts) -> ampora::Result<void> {
            using Parts = std::decay_t<decltype(parts)>;
            if constexpr (std::is_same_v<Parts, Gas>)
                return read_gas(capture, key, std::move(parts));
            else if constexpr (std::is_same_v<Parts, Electricity>)
                return read_electricity(capture, key, std::move(parts));
            else
                return read_prices(capture, key, std::move(parts));
        },
        std::move(feed.parts));
}

}

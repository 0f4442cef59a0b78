// The latest capture: four proxy feeds on workers, the electricity table on the capture thread,
// each merged all or nothing, then the market board, the week's generation and the supplemental
// sources.
#include "energy/snapshot/latest_capture.h"

#include "energy/records/dated.h"
#include "energy/records/directory.h"
#include "energy/services/feeds.h"
#include "energy/services/fetch.h"
#include "energy/snapshot/adders.h"
#include "energy/snapshot/capture_records.h"
#include "energy/snapshot/capture_worker.h"
#include "energy/snapshot/latest_board.h"
#include "energy/snapshot/metric_ranges.h"
#include "energy/snapshot/published_day.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <utility>

namespace quillon_lib::energy_snapshot {

namespace {

using ampora::json::Value;

constexpr std::string_view no_day_text = "No electricity or price reporting day was available.";

struct Building {
    CountryTable countries;
    std::vector<EnergySource> sources;
    std::vector<FeedResult> feedResults;
};

// The sentence that nothing came, led by what the providers said: each distinct cause once, in feed
// order. The board and the week are left out, as they only repeat what their inputs lacked.
std::string nothing_returned_sentence(const std::vector<FeedResult>& results)
{
    std::vector<std::string_view> causes;
    for (const FeedResult& result : results) {
        bool derived = result.key == "marketBoard" || result.key == "generationWeek";
        if (derived || result.outcome != FeedOutcome::Error || result.detail.empty()
            || std::ranges::find(causes, std::string_view(result.detail)) != causes.end())
            continue;
        causes.push_back(result.detail);
    }
    std::string sentence;
    for (std::string_view cause : causes) {
        sentence += cause;
        sentence += ' ';
    }
    return sentence + std::string(nothing_returned_text);
}

bool has_source(const CountryTable& countries, std::string_view key)
{
    return std::ranges::any_of(countries, [&](const auto& entry) {
        return std::ranges::any_of(entry.second.metrics, [&](const Metric& metric) { return metric.source == key; });
    });
}

// One feed applied to a copy of the countries, which replaces them only when the feed's steps
// succeed with real data (or with no figure at all, keeping its notes). Answers whether the steps
// succeeded.
bool merge_feed(Building& building, std::string_view key,
    const std::function<ampora::Result<EnergySource>(CountryTable& copy)>& steps)
{
    CountryTable copy = building.countries;
    auto source = steps(copy);
    if (!source) {
        building.feedResults.push_back(unavailable_feed(key, FeedOutcome::Error, source.error().message));
        return false;
    }
    bool found = has_source(copy, key);
    if (!found || source->sample) {
        FeedResult result = source->sample
            ? unavailable_feed(key, FeedOutcome::Sample, "The source returned sample data.")
            : unavailable_feed(key, FeedOutcome::NoData, "The source returned no usable country observations.");
        result.sourceUrl = source->url;
        building.feedResults.push_back(std::move(result));
    }
    if (!source->sample)
        building.countries = std::move(copy);
    building.sources.push_back(std::move(*source));
    return true;
}

struct GasFacts {
    std::string_view key;
    std::string_view name;
    std::string_view path;
    std::string_view attribution;
    GasKind kind;
};

constexpr GasFacts storage_facts { "storage", "GIE AGSI+", "agsi/snapshot",
    "Gas Infrastructure Europe · Aggregated Gas Storage Inventory", GasKind::Storage };
constexpr GasFacts lng_facts { "lng", "GIE ALSI+", "alsi/snapshot",
    "Gas Infrastructure Europe · Aggregated LNG Storage Inventory", GasKind::Lng };

// The sentences naming a merged feed's dropped figures go to its result; a feed otherwise reported whole has
// none yet and gets a partial one.
void note_dropped(Building& building, std::string_view key, const std::vector<std::string>& dropped)
{
    if (dropped.empty())
        return;
    auto result = std::ranges::find(building.feedResults, key, &FeedResult::key);
    if (result == building.feedResults.end()) {
        const EnergySource& source = building.sources.back();
        building.feedResults.push_back({ .sourceUrl = source.url,
            .reportedDate = source.date,
            .outcome = FeedOutcome::Reported,
            .key = std::string(key),
            .status = FeedStatus::Partial });
        result = std::prev(building.feedResults.end());
    }
    for (const std::string& sentence : dropped)
        result->detail += (result->detail.empty() ? "" : " ") + sentence;
}

std::optional<Value> merge_gas(Building& building, const GasFacts& facts, ampora::Result<GasFeed> fetched)
{
    std::vector<std::string> dropped;
    bool merged = merge_feed(building, facts.key, [&](CountryTable& copy) -> ampora::Result<EnergySource> {
        if (!fetched)
            return ampora::fail(fetched.error());
        if (fetched->countries.empty())
            return ampora::fail("No gas observations were returned.");
        auto made = TRY(source(facts.key, facts.name, fetched->gasDay, facts.path,
            fetched->sample ? SampleData::Yes : SampleData::No, facts.attribution));
        dropped = TRY(add_possible_gas(copy, *fetched, facts.kind));
        return made;
    });
    if (!merged)
        return std::nullopt;
    note_dropped(building, facts.key, dropped);
    return to_value(*fetched);
}

// The latest day as a calendar day, and its text when it came from the electricity or price feed.
struct LatestDay {
    ampora::utc::Day day;
    std::optional<std::string> text;
};

LatestDay latest_day(
    const std::optional<std::string>& published_day, const std::vector<EnergySource>& sources, ampora::utc::Day today)
{
    std::optional<std::string> chosen = published_day;
    std::optional<std::string> text = published_day;
    if (!chosen) {
        auto prices = std::ranges::find_if(
            sources, [](const EnergySource& source) { return source.key == "prices" && !source.sample; });
        if (prices != sources.end())
            chosen = text = prices->date;
    }
    if (!chosen)
        for (const EnergySource& source : sources)
            if (!source.sample && (!chosen || source.date > *chosen))
                chosen = source.date;
    std::optional<ampora::utc::Day> parsed = chosen ? dated::parse_pattern(*chosen) : std::nullopt;
    return { parsed.value_or(today), text };
}

}

ampora::Result<EnergySnapshot> capture_latest(const device_settings::EnabledSources& settings, Neighbours& neighbours)
{
    Building building { .countries = TRY(catalogue()) };
    const ampora::utc::Day today = ampora::utc::day_of(std::chrono::system_clock::now());
    const std::string today_text = ampora::utc::format_day(today);

    CaptureWorker<ampora::Result<GasFeed>> storage("storage worker", [] { return fetch<GasFeed>("agsi/snapshot"); });
    CaptureWorker<ampora::Result<GasFeed>> lng("LNG worker", [] { return fetch<GasFeed>("alsi/snapshot"); });
    CaptureWorker<ampora::Result<PriceFeed>> price("price worker", [] { return fetch<PriceFeed>("power/latest"); });
    CaptureWorker<board::Fetched> board_fetch(
        "board worker", [&] { return fetch<Value>("entsoe/board?date=" + today_text); });

    std::optional<std::string> published_day;
    ampora::Result<ElectricityFeed> table = ampora::fail("");
    if (auto day = published_electricity_day(); day) {
        table = fetch<ElectricityFeed>("entsoe/table?date=" + *day);
        published_day = std::move(*day);
    } else {
        table = ampora::fail(std::move(day).error());
    }
    ampora::Result<GasFeed> storage_feed = TRY(storage.join());
    ampora::Result<GasFeed> lng_feed = TRY(lng.join());
    ampora::Result<PriceFeed> price_feed = TRY(price.join());
    board::Fetched today_board = TRY(board_fetch.join());

    board::BoardInputs slots;
    slots.gas = merge_gas(building, storage_facts, std::move(storage_feed));
    slots.lng = merge_gas(building, lng_facts, std::move(lng_feed));

    merge_feed(building, "electricity", [&](CountryTable& copy) -> ampora::Result<EnergySource> {
        if (!table)
            return ampora::fail(table.error());
        if (table->day != published_day || table->rows.empty())
            return ampora::fail("No matching electricity observations were returned.");
        TRY(add_electricity(copy, *table));
        return source("electricity", "ENTSO-E Transparency Platform", *published_day, "entsoe/table",
            table->sample ? SampleData::Yes : SampleData::No,
            "ENTSO-E Transparency Platform · Actual total load (6.1.A) and actual generation by production type "
            "(16.1.B). Aggregated by Morvane.");
    });

    bool prices_added = false;
    merge_feed(building, "prices", [&](CountryTable& copy) -> ampora::Result<EnergySource> {
        if (!price_feed)
            return ampora::fail(price_feed.error());
        if (price_feed->zones.empty())
            return ampora::fail("No price observations were returned.");
        auto made = TRY(source("prices", "Day-ahead electricity prices", price_feed->date, "power/latest",
            price_feed->sample ? SampleData::Yes : SampleData::No, price_feed->attribution));
        TRY(add_prices(copy, *price_feed));
        prices_added = true;
        return made;
    });
    if (prices_added)
        slots.prices = to_value(*price_feed);

    std::vector<Country> countries;
    for (auto& [code, country] : building.countries)
        countries.push_back(std::move(country));

    LatestDay latest = latest_day(published_day, building.sources, today);
    const std::string latest_text = ampora::utc::format_day(latest.day);
    CaptureWorker<supplemental::Filed> supplemental("supplemental provider worker",
        [&] { return neighbours.load_supplemental(latest.day, settings, std::nullopt); });

    std::optional<Value> market_board;
    std::optional<Value> published_board;
    BoardChoice choice = choose_board_day(neighbours, today, latest.text, std::move(today_board));
    if (!choice.day) {
        building.feedResults.push_back(unavailable_feed("marketBoard", FeedOutcome::NoData, std::string(no_day_text)));
    } else {
        board::BoardInputs inputs = std::move(slots);
        inputs.day = *choice.day;
        inputs.latestDay = *choice.day;
        // What the completion could not use is told by the board itself.
        if (choice.board)
            (void)neighbours.acquire_with(inputs, std::move(*choice.board));
        else
            (void)neighbours.acquire(inputs);
        if (latest.text == choice.day && inputs.published)
            published_board = inputs.published;
        auto assembled = neighbours.assemble(inputs);
        if (!assembled) {
            building.feedResults.push_back(
                unavailable_feed("marketBoard", FeedOutcome::Error, assembled.error().message));
        } else {
            auto state
                = neighbours.incomplete_day(*choice.day, latest.text) ? DayState::Incomplete : DayState::Complete;
            market_board = latest_board(building.feedResults, std::move(*assembled), state);
        }
    }

    if (!latest.text) {
        building.feedResults.push_back(
            unavailable_feed("generationWeek", FeedOutcome::NoData, std::string(no_day_text)));
    } else if (auto week = neighbours.attach_week(
                   countries, *latest.text, std::nullopt, published_board ? &*published_board : nullptr);
               !week) {
        building.feedResults.push_back(unavailable_feed("generationWeek", FeedOutcome::Error, week.error().message));
    } else if (week->days_with_readings == 0) {
        building.feedResults.push_back(unavailable_feed(
            "generationWeek", FeedOutcome::Error, "No weekly generation observations were available."));
    } else {
        building.sources.push_back(std::move(week->source));
    }

    supplemental::Filed filed = TRY(supplemental.join());
    std::ranges::move(filed.sources, std::back_inserter(building.sources));
    std::ranges::move(filed.feedResults, std::back_inserter(building.feedResults));

    drop_impossible_figures(countries, building.feedResults);
    std::ranges::stable_sort(countries, std::ranges::less {}, &Country::name);

    EnergySnapshot snapshot;
    snapshot.capturedAt = captured_now();
    snapshot.feedResults = std::move(building.feedResults);
    snapshot.marketBoard = std::move(market_board);
    snapshot.supplementalReadings = std::move(filed.supplementalReadings);
    snapshot.countries = std::move(countries);
    snapshot.sources = std::move(building.sources);
    return snapshot;
}

ampora::Result<EnergySnapshot> run_latest_capture(
    const device_settings::EnabledSources& settings, Neighbours& neighbours)
{
    std::optional<CaptureWorker<eex::Capture>> futures;
    if (settings.enabled(device_settings::Source::Eex))
        futures.emplace("EEX provider worker", [&] { return neighbours.capture_eex(std::nullopt); });
    // On a failure the futures worker still ends before this returns; its answer is dropped.
    EnergySnapshot snapshot = TRY(capture_latest(settings, neighbours));
    if (futures)
        neighbours.apply_eex(TRY(futures->join()), snapshot);

    bool returned = std::ranges::any_of(snapshot.feedResults,
                        [](const FeedResult& result) {
                            return result.key != "desnzFuel" && result.key != "copernicusPecd"
                                && result.status != FeedStatus::Unavailable;
                        })
        || snapshot.marketBoard || has_latest_observations(snapshot.countries, snapshot.sources);
    if (!returned)
        return ampora::fail(nothing_returned_sentence(snapshot.feedResults));
    snapshot.capturedAt = captured_now();
    return snapshot;
}

}

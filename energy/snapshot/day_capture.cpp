// The requested-day capture and its board-only form.
#include "energy/snapshot/day_capture.h"

#include "energy/records/dated.h"
#include "energy/records/directory.h"
#include "energy/services/fetch.h"
#include "energy/services/proxy_settings.h"
#include "energy/snapshot/board_coverage.h"
#include "energy/snapshot/capture_records.h"
#include "energy/snapshot/capture_worker.h"
#include "energy/snapshot/daily_demand.h"
#include "energy/snapshot/direct_entsoe.h"
#include "energy/snapshot/feed_reading.h"
#include "energy/snapshot/metric_ranges.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <utility>

namespace quillon_lib::energy_snapshot::dated {

namespace {

using ampora::json::Value;
using Fetched = board::Fetched;

std::vector<Country> listed(CountryTable table)
{
    std::vector<Country> countries;
    countries.reserve(table.size());
    for (auto& [code, country] : table)
        countries.push_back(std::move(country));
    return countries;
}

// The document when it is a non-sample object of `day` whose member `key` is the day and whose
// zones are a list; the checks of the board inputs, with their reasons left unsaid.
std::optional<Value> accepted(Fetched fetched, std::string_view key, std::string_view day)
{
    board::BoardAcquisition unsaid;
    return unsaid.dated(std::move(fetched), "", key, day);
}

FeedResult* first_of(std::vector<FeedResult>& results, std::string_view key)
{
    auto found = std::ranges::find(results, key, &FeedResult::key);
    return found == results.end() ? nullptr : &*found;
}

void append_detail(FeedResult* result, std::string_view text)
{
    if (result)
        result->detail += std::string(" ") + std::string(text);
}

FeedResult week_result(const generation::Week& week, std::string_view day)
{
    FeedResult result { .key = "generationWeek" };
    result.detail = std::to_string(week.days_with_readings) + "/7 UTC days with national readings · "
        + std::to_string(week.countries_with_totals) + " countries with weekly totals · " + week.source_name;
    if (week.days_with_readings >= 1)
        result.reportedDate = std::string(day);
    result.status = week.countries_with_totals >= 1 ? FeedStatus::Available
        : week.days_with_readings >= 1              ? FeedStatus::Partial
                                                    : FeedStatus::Unavailable;
    if (week.end_day_failed && !week.end_day_has_readings)
        result.outcome = FeedOutcome::Error;
    else
        result.outcome = week.days_with_readings >= 1 ? FeedOutcome::Reported : FeedOutcome::NoData;
    return result;
}

ampora::Result<EnergySnapshot> board_only(const std::string& day, Neighbours& neighbours)
{
    board::BoardInputs inputs { .day = day };
    board::BoardAcquisition acquired = neighbours.acquire(inputs);
    std::vector<std::string> problems = std::move(acquired.errors);
    std::optional<Value> board;
    if (auto assembled = neighbours.assemble(inputs); !assembled) {
        problems.push_back(assembled.error().message);
    } else {
        board = std::move(*assembled);
        auto mode = board->is_object() ? board->find("mode") : board->end();
        if (!board->is_object() || mode == board->end() || *mode != "stored-zones")
            problems.push_back("The published electricity board had an invalid format or observation period.");
    }
    GridCoverage coverage;
    if (board) {
        coverage = grid_coverage(*board);
        if (coverage.status == FeedStatus::Unavailable)
            board.reset();
        else if (!problems.empty() || !acquired.notes.empty())
            coverage.status = FeedStatus::Partial;
    }
    std::vector<std::string> parts { coverage.text,
        "Morvane dated electricity board and zone prices (" + proxy_settings().base + "/power/latest?date=" + day
            + ")." };
    parts.insert(parts.end(), problems.begin(), problems.end());
    parts.insert(parts.end(), acquired.notes.begin(), acquired.notes.end());
    std::string detail;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        detail += (detail.empty() ? "" : " ") + part;
    }
    FeedResult result { .sourceUrl = proxy_url("entsoe/board?date=" + day),
        .key = "marketBoard",
        .status = coverage.status,
        .detail = std::move(detail) };
    result.outcome = !problems.empty() ? FeedOutcome::Error : board ? FeedOutcome::Reported : FeedOutcome::NoData;
    EnergySnapshot snapshot;
    if (board) {
        result.reportedDate = day;
        snapshot.sources.push_back(TRY(source("marketBoard", "Published market board", day, "entsoe/board",
            SampleData::No, "ENTSO-E Transparency Platform · Published electricity and zone pricing via Morvane.")));
    }
    snapshot.countries = listed(TRY(catalogue()));
    snapshot.capturedAt = captured_now();
    snapshot.requestedDay = day;
    snapshot.feedResults.push_back(std::move(result));
    snapshot.marketBoard = std::move(board);
    return snapshot;
}

bool is_feed_scope(std::string_view scope)
{
    return scope == "storage" || scope == "lng" || scope == "prices" || scope == "electricity";
}

}

ampora::Result<EnergySnapshot> capture_scoped(std::string_view day_text,
    const device_settings::EnabledSources& settings, std::optional<std::string_view> scope,
    const entsoe_process::ProgressCallback& progress, Neighbours& neighbours)
{
    auto valid = validate_capture_day(day_text);
    if (!valid)
        return ampora::fail(std::move(valid).error());
    const ampora::utc::Day checked_day = *valid;
    const std::string day(day_text);
    if (scope == "marketBoard")
        return board_only(day, neighbours);
    auto wants = [&](std::string_view feed) { return !scope || *scope == feed; };

    // Every worker is joined when its answer is read, or else when it goes out of scope here.
    CaptureWorker<supplemental::Filed> supplemental(
        "supplemental provider worker", [&] { return neighbours.load_supplemental(checked_day, settings, scope); });
    std::optional<CaptureWorker<eex::Capture>> futures;
    if (settings.enabled(device_settings::Source::Eex) && wants("eex"))
        futures.emplace("EEX provider worker", [&] { return neighbours.capture_eex(day); });
    std::optional<GasWorker> storage;
    if (wants("storage"))
        storage.emplace(std::string(gas_worker_label), [&] { return fetch_gas(day, GasKind::Storage); });
    std::optional<GasWorker> lng;
    if (wants("lng"))
        lng.emplace(std::string(gas_worker_label), [&] { return fetch_gas(day, GasKind::Lng); });
    std::optional<CaptureWorker<Fetched>> zone_prices;
    if (!scope)
        zone_prices.emplace("zone price worker", [&] { return fetch<Value>("power/latest?date=" + day); });
    std::optional<TableWorker> table;
    if (!scope)
        table.emplace(
            std::string(table_worker_label), [&] { return fetch<ElectricityFeed>("entsoe/table?date=" + day); });
    std::optional<CaptureWorker<Fetched>> published;
    if (wants("electricity"))
        published.emplace("electricity board worker", [&] { return board::fetch_published_board(day); });

    std::optional<EntsoeCapture> direct;
    if (!scope || *scope == "prices" || *scope == "generationWeek" || *scope == "electricity")
        direct = direct_entsoe(day, scope.value_or("all"), progress);

    DayCapture capture { .day = day, .countries = TRY(catalogue()) };
    board::BoardInputs inputs { .day = day };
    if (storage)
        TRY(Capture::read(capture, "storage", Capture { Capture::Gas { &*storage, &inputs.gas } }));
    if (lng)
        TRY(Capture::read(capture, "lng", Capture { Capture::Gas { &*lng, &inputs.lng } }));
    if (direct && direct->prices)
        inputs.directPrices = to_value(*direct->prices);
    if (direct && direct->marketBoard)
        inputs.direct = direct->marketBoard;

    if (wants("electricity")) {
        auto direct_table = direct ? direct->electricity : std::nullopt;
        TRY(Capture::read(capture, "electricity",
            Capture { Capture::Electricity { std::move(direct_table), table ? &*table : nullptr } }));
    }
    if (wants("prices")) {
        Capture::ZonePrices zone = Capture::NotFetched {};
        if (zone_prices) {
            Fetched fetched = TRY(zone_prices->join());
            if (fetched) {
                inputs.prices = accepted(fetched, "date", day);
                zone = std::move(*fetched);
            } else {
                zone = fetched.error().message;
            }
        }
        auto direct_prices = direct ? direct->prices : std::nullopt;
        TRY(Capture::read(capture, "prices",
            Capture { Capture::Prices { std::move(direct_prices), std::move(zone), &inputs.prices } }));
    }

    std::vector<Country> countries = listed(std::move(capture.countries));
    if (published)
        inputs.published = accepted(TRY(published->join()), "day", day);

    if (wants("electricity")) {
        TRY(attach_observed_load(countries, capture.feedResults, capture.sources, inputs));
        if (FeedResult* electricity = first_of(capture.feedResults, "electricity")) {
            describe_daily_demand(countries, *electricity);
            std::optional<std::string> latest_complete;
            if (inputs.published) {
                auto found = inputs.published->find("latestCompleteDay");
                if (found != inputs.published->end() && found->is_string())
                    latest_complete = found->get<std::string>();
            }
            if (neighbours.incomplete_day(day, latest_complete))
                describe_incomplete_day(*electricity);
        }
    }

    if (wants("generationWeek")) {
        std::optional<std::vector<generation::Board>> boards = direct ? direct->boards : std::nullopt;
        generation::Week week
            = TRY(neighbours.attach_week(countries, day, boards, inputs.published ? &*inputs.published : nullptr));
        if (week.days_with_readings >= 1)
            capture.sources.push_back(week.source);
        capture.feedResults.push_back(week_result(week, day));
    }

    supplemental::Filed filed = TRY(supplemental.join());
    const size_t before_supplemental = capture.feedResults.size();
    std::ranges::move(filed.sources, std::back_inserter(capture.sources));
    std::ranges::move(filed.feedResults, std::back_inserter(capture.feedResults));
    const bool supplemental_answered = capture.feedResults.size() > before_supplemental;

    std::optional<Value> market_board;
    if (!scope || is_feed_scope(*scope)) {
        auto assembled = neighbours.assemble(inputs);
        if (!assembled) {
            if (!scope && !supplemental_answered)
                return ampora::fail(assembled.error().message);
            append_detail(first_of(capture.feedResults, "electricity"), "Board reader: " + assembled.error().message);
        } else if (include_board_coverage(capture.feedResults, *assembled)) {
            market_board = std::move(*assembled);
        }
    } else {
        for (const std::string& warning : neighbours.record_boards(inputs))
            append_detail(first_of(capture.feedResults, *scope), warning);
    }

    if (direct && direct->warning && !direct->warning->empty())
        for (FeedResult& result : capture.feedResults)
            if (result.key == "prices" || result.key == "electricity" || result.key == "generationWeek")
                append_detail(&result, *direct->warning);

    drop_impossible_figures(countries, capture.feedResults);
    std::ranges::stable_sort(countries, std::ranges::less {}, &Country::name);

    EnergySnapshot snapshot;
    snapshot.capturedAt = captured_now();
    snapshot.requestedDay = day;
    snapshot.feedResults = std::move(capture.feedResults);
    snapshot.marketBoard = std::move(market_board);
    snapshot.supplementalReadings = std::move(filed.supplementalReadings);
    snapshot.countries = std::move(countries);
    snapshot.sources = std::move(capture.sources);
    if (futures) {
        neighbours.apply_eex(TRY(futures->join()), snapshot);
        snapshot.capturedAt = captured_now();
    }
    return snapshot;
}

}

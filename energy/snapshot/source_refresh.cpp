// The single-source refresh: one scoped capture of the stored day, merged into the stored snapshot.
#include "energy/snapshot/source_refresh.h"

#include "energy/snapshot/board_coverage.h"
#include "energy/snapshot/day_capture.h"
#include "energy/sources/zenthal_zone.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace quillon_lib::energy_snapshot::source_refresh {

namespace {

using ampora::json::Value;

constexpr std::string_view wrong_day_text = "Select the original snapshot day to refresh this source.";
constexpr std::string_view unavailable_text = "This source is unavailable. Check Data sources in Settings.";
constexpr std::string_view no_result_text = "The source did not return a request result.";

// A member of an object, null when it is missing, as the board merges compare them.
Value member_or_null(const Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(std::string(key));
    return found == object.end() ? Value(nullptr) : *found;
}

std::optional<std::string> stored_day(const EnergySnapshot& stored)
{
    if (stored.requestedDay)
        return stored.requestedDay;
    if (stored.marketBoard) {
        Value day = member_or_null(*stored.marketBoard, "day");
        if (day.is_string())
            return day.get<std::string>();
    }
    return std::nullopt;
}

// The live-price zone the stored capture used: its reading's place, else the zone named in its
// feed result's address.
std::optional<zenthal::Zone> stored_zone(const EnergySnapshot& stored)
{
    auto reading = std::ranges::find(stored.supplementalReadings, "zenthal", &supplemental::Reading::source);
    if (reading != stored.supplementalReadings.end())
        if (auto zone = zenthal::Zone::from_code(reading->place))
            return zone;
    auto result = std::ranges::find(stored.feedResults, "zenthal", &FeedResult::key);
    if (result == stored.feedResults.end() || !result->sourceUrl)
        return std::nullopt;
    // The address is the service's origin (no path of its own) and its prices path.
    std::string_view url = *result->sourceUrl;
    constexpr std::string_view prices_path = "/api/v1/prices?zone=";
    size_t scheme = url.find("://");
    size_t path = url.find(prices_path);
    if (scheme == std::string_view::npos || path == std::string_view::npos
        || url.substr(scheme + 3, path - scheme - 3).find('/') != std::string_view::npos)
        return std::nullopt;
    std::string_view code = url.substr(path + prices_path.size());
    code = code.substr(0, code.find('&'));
    return zenthal::Zone::from_code(code);
}

struct BoardCells {
    std::string_view list;
    std::string_view match;
    std::span<const std::string_view> cells;
};

constexpr std::array<std::string_view, 1> price_cells { "price" };
constexpr std::array<std::string_view, 4> zone_cells { "demand", "generation", "fuelMix", "renewableShare" };
constexpr std::array<std::string_view, 1> flow_cells { "flow" };
constexpr std::array<std::string_view, 1> lng_cells { "lngSendOut" };
constexpr std::array<std::string_view, 3> storage_cells { "gasFill", "gasStock", "gasWithdrawal" };
constexpr std::array<std::string_view, 4> gas_cells { "gasFill", "gasStock", "gasWithdrawal", "lngSendOut" };

std::vector<BoardCells> cells_of(std::string_view key)
{
    if (key == "prices")
        return { { "zones", "code", price_cells } };
    if (key == "electricity")
        return { { "zones", "code", zone_cells }, { "borders", "id", flow_cells } };
    if (key == "lng")
        return { { "countries", "code", lng_cells } };
    if (key == "storage")
        return { { "countries", "code", storage_cells } };
    return {};
}

template<typename T, typename Keep>
void replace_by(std::vector<T>& stored, std::vector<T> fresh, Keep keep)
{
    std::erase_if(stored, [&](const T& item) { return !keep(item); });
    std::ranges::move(fresh, std::back_inserter(stored));
}

void keep_stored_readings(const EnergySnapshot& stored, std::string_view key, FeedResult& refreshed)
{
    auto source = std::ranges::find_if(
        stored.sources, [&](const EnergySource& item) { return item.key == key && !item.sample; });
    if (source == stored.sources.end())
        return;
    auto result = std::ranges::find(stored.feedResults, key, &FeedResult::key);
    refreshed.status = result == stored.feedResults.end() ? FeedStatus::Partial : result->status;
    refreshed.reportedDate = source->date;
    refreshed.detail += " Kept the saved readings for " + source->date + ".";
}

void replace_source_data(EnergySnapshot& stored, EnergySnapshot& fresh, std::string_view key)
{
    if (key == "eex")
        stored.eexTrades = std::move(fresh.eexTrades);
    replace_by(stored.sources, std::move(fresh.sources), [&](const EnergySource& item) { return item.key != key; });
    replace_by(stored.supplementalReadings, std::move(fresh.supplementalReadings),
        [&](const supplemental::Reading& item) { return item.source != key; });
    for (Country& country : stored.countries) {
        std::erase_if(country.metrics, [&](const Metric& metric) { return metric.source == key; });
        std::erase_if(country.notes, [&](const std::string& note) { return source_note(key, note); });
        if (key == "electricity")
            country.loadCoverage.reset();
        if (key == "generationWeek")
            country.generationWeek.reset();
    }
    for (Country& fresh_country : fresh.countries) {
        auto country = std::ranges::find(stored.countries, fresh_country.code, &Country::code);
        if (country == stored.countries.end())
            continue;
        std::ranges::move(fresh_country.metrics, std::back_inserter(country->metrics));
        std::ranges::move(fresh_country.notes, std::back_inserter(country->notes));
        if (key == "electricity")
            country->loadCoverage = fresh_country.loadCoverage;
        if (key == "generationWeek")
            country->generationWeek = std::move(fresh_country.generationWeek);
    }
    if (!fresh.marketBoard)
        return;
    if (!stored.marketBoard) {
        stored.marketBoard = std::move(fresh.marketBoard);
        return;
    }
    if (member_or_null(*stored.marketBoard, "day") != member_or_null(*fresh.marketBoard, "day"))
        return;
    for (const BoardCells& cells : cells_of(key))
        copy_board_fields(*stored.marketBoard, *fresh.marketBoard, cells.list, cells.match, cells.cells);
}

void merge_board(EnergySnapshot& stored, EnergySnapshot& fresh, FeedResult& refreshed)
{
    if (!fresh.marketBoard) {
        if (!stored.marketBoard)
            return;
        auto coverage = dated::grid_coverage(*stored.marketBoard);
        Value day = member_or_null(*stored.marketBoard, "day");
        if (coverage.status != FeedStatus::Unavailable && day.is_string() && fresh.requestedDay
            && day.get<std::string>() == *fresh.requestedDay) {
            refreshed.status = coverage.status;
            refreshed.reportedDate = fresh.requestedDay;
            refreshed.detail += " Kept the saved market board.";
        }
        return;
    }
    Value board = std::move(*fresh.marketBoard);
    if (stored.marketBoard && member_or_null(*stored.marketBoard, "day") == member_or_null(board, "day")) {
        copy_board_fields(board, *stored.marketBoard, "countries", "code", gas_cells);
        const Value stored_countries = member_or_null(*stored.marketBoard, "countries");
        if (stored_countries.is_array() && board.is_object()) {
            Value& countries = board["countries"];
            if (!countries.is_array())
                countries = Value::array();
            Value fresh_countries = countries;
            for (const Value& country : stored_countries) {
                Value code = member_or_null(country, "code");
                bool matched = std::ranges::any_of(
                    fresh_countries, [&](const Value& item) { return member_or_null(item, "code") == code; });
                if (!matched)
                    countries.push_back(country);
            }
        }
    }
    stored.marketBoard = std::move(board);
    replace_by(
        stored.sources, std::move(fresh.sources), [](const EnergySource& item) { return item.key != "marketBoard"; });
}

}

ampora::Result<EnergySnapshot> refresh_source(std::string_view day, std::string_view key,
    device_settings::EnabledSources settings, std::optional<EnergySnapshot> stored,
    const dated::entsoe_process::ProgressCallback& progress, Neighbours& neighbours)
{
    if (stored) {
        if (stored_day(*stored) != day)
            return ampora::fail(std::string(wrong_day_text));
        if (key == "zenthal")
            if (auto zone = stored_zone(*stored))
                settings.zone = *zone;
    }
    EnergySnapshot fresh = TRY(dated::capture_scoped(day, settings, key, progress, neighbours));
    if (fresh.feedResults.empty())
        return ampora::fail(std::string(unavailable_text));
    if (!stored)
        return fresh;

    auto refreshed_at = std::ranges::find(fresh.feedResults, key, &FeedResult::key);
    if (refreshed_at == fresh.feedResults.end())
        return ampora::fail(std::string(no_result_text));
    FeedResult& refreshed = *refreshed_at;
    bool fresh_source = std::ranges::any_of(fresh.sources, [&](const EnergySource& item) { return item.key == key; });

    EnergySnapshot merged = std::move(*stored);
    if (key == "marketBoard")
        merge_board(merged, fresh, refreshed);
    else if (!fresh_source && refreshed.status == FeedStatus::Unavailable)
        keep_stored_readings(merged, key, refreshed);
    else
        replace_source_data(merged, fresh, key);

    refreshed.detail
        += " Requested this source only. Other sources are from the revision saved " + merged.capturedAt + ".";
    replace_by(
        merged.feedResults, std::move(fresh.feedResults), [&](const FeedResult& item) { return item.key != key; });
    merged.capturedAt = std::move(fresh.capturedAt);
    merged.requestedDay = std::move(fresh.requestedDay);
    return merged;
}

void copy_board_fields(ampora::json::Value& into, const ampora::json::Value& from, std::string_view list_key,
    std::string_view match_key, std::span<const std::string_view> cells)
{
    if (!into.is_object() || !from.is_object())
        return;
    auto into_list = into.find(std::string(list_key));
    auto from_list = from.find(std::string(list_key));
    if (into_list == into.end() || from_list == from.end() || !into_list->is_array() || !from_list->is_array()
        || into_list->empty() || from_list->empty())
        return;
    for (Value& element : *into_list) {
        if (!element.is_object())
            continue;
        Value match = member_or_null(element, match_key);
        auto source = std::ranges::find_if(
            *from_list, [&](const Value& candidate) { return member_or_null(candidate, match_key) == match; });
        if (source == from_list->end() || !source->is_object())
            continue;
        for (std::string_view cell : cells)
            if (auto found = source->find(std::string(cell)); found != source->end())
                element[std::string(cell)] = *found;
    }
}

bool source_note(std::string_view key, std::string_view note)
{
    static constexpr std::array<std::string_view, 5> electricity_notes { "ENTSO-E reports Germany",
        "ENTSO-E load coverage", "Production observations", "Morvane dated table",
        "The source gives no zone coverage" };
    if (key == "storage")
        return note.starts_with("Gas storage ");
    if (key == "lng")
        return note.starts_with("LNG ");
    if (key == "prices")
        return note.starts_with("A national day-ahead price ");
    if (key == "electricity")
        return std::ranges::any_of(
            electricity_notes, [&](std::string_view prefix) { return note.starts_with(prefix); });
    return false;
}

}

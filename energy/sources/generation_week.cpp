// Seven-day generation: day workers for the days the direct boards leave short, then the totals.
#include "energy/sources/generation_week.h"

#include "energy/records/dated.h"
#include "energy/records/directory.h"
#include "energy/services/fetch.h"
#include "energy/services/proxy_settings.h"
#include "energy/sources/board_document.h"
#include "energy/sources/registered_zones.h"
#include "platform/time/utc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <future>
#include <thread>

namespace quillon_lib::energy_snapshot::generation {

namespace json = ampora::json;

namespace {

bool is_consumption(std::string_view type) { return type.ends_with("-consumption"); }

void add_expected_types(ExpectedTypes& expected, const Board* board)
{
    if (!board)
        return;
    for (const Zone& zone : board->zones) {
        auto& types = expected[zone.code];
        for (const auto& [type, figure] : zone.dailyGenerationByTypeMw) {
            if (!is_consumption(type))
                types.insert(type);
        }
    }
}

const std::optional<double>* figure_of(const Zone& zone, std::string_view type)
{
    for (const auto& [name, figure] : zone.dailyGenerationByTypeMw) {
        if (name == type)
            return &figure;
    }
    return nullptr;
}

bool reports_generation(const Zone& zone)
{
    return zone.coverage != "missing" && std::ranges::any_of(zone.dailyGenerationByTypeMw, [](const auto& entry) {
        return !is_consumption(entry.first);
    });
}

// Whether the country still lacks a total on a day the direct board covers.
bool needs_board(std::string_view code, std::string_view day, const Board* direct, const ExpectedTypes& expected)
{
    auto zones = registered_zones(code);
    if (zones.empty() || std::ranges::find(zones, std::string_view("DE-LU")) != zones.end())
        return false;
    return !daily_total(code, day, direct, expected).gwh;
}

enum class Route { None, Direct, Proxy };

struct Chosen {
    GenerationDay day;
    Route route = Route::None;
};

Chosen choose_day(
    std::string_view code, std::string_view day, const Board* direct, const Board* proxy, const ExpectedTypes& expected)
{
    GenerationDay d = daily_total(code, day, direct, expected);
    GenerationDay p = daily_total(code, day, proxy, expected);
    auto from_direct = [&](Route route) {
        d.sourceUrl = entsoe_generation_page();
        return Chosen { std::move(d), route };
    };
    if (d.gwh)
        return from_direct(Route::Direct);
    if (p.gwh)
        return { std::move(p), Route::Proxy };
    if (!direct)
        return { std::move(p), Route::None };
    if (d.coverage == Coverage::Partial && (p.coverage != Coverage::Partial || d.completeZones >= p.completeZones))
        return from_direct(Route::None);
    if (!proxy)
        return from_direct(Route::None);
    return { std::move(p), Route::None };
}

std::string week_attribution(std::string_view name, std::string_view first, std::string_view last)
{
    return "ENTSO-E Transparency Platform · Actual generation by production type (16.1.B), " + std::string(name)
        + ". Reporting window: " + std::string(first) + " through " + std::string(last)
        + " inclusive. Weekly totals require seven complete UTC days. Each national zone must report an explicit "
          "daily value for every production type observed in that zone during the seven-day window. The source "
          "supplies no definitive per-zone list of expected types, so a type omitted throughout the week cannot be "
          "detected. Incomplete or shared areas have no national total. Each daily observation includes its source "
          "URL.";
}

bool board_of_day(const json::Value& document, std::string_view day)
{
    return document.is_object() && text_member_is(document, "day", day) && !marked_sample(document);
}

DayLoad board_outcome(const json::Value& document, std::string_view day)
{
    auto board = read_board(document);
    if (!board)
        return ampora::fail("The provider returned an invalid electricity board.");
    if (board->day != day || board->sample)
        return std::optional<Board>();
    return std::optional<Board>(std::move(*board));
}

}

std::string entsoe_generation_page()
{
    static const std::string base = [] {
        const char* named = std::getenv("ENTSOE_WEB_BASE");
        return std::string(named && *named ? named : "https://transparency.entsoe.eu");
    }();
    return base + "/generation/r2/actualGenerationPerProductionType/show";
}

GenerationDay daily_total(
    std::string_view code, std::string_view day, const Board* board, const ExpectedTypes& expected)
{
    auto registered = registered_zones(code);
    GenerationDay result;
    result.date = std::string(day);
    result.expectedZones = registered.size();
    result.sourceUrl = proxy_url("entsoe/board?date=" + std::string(day));
    result.coverage = Coverage::Unavailable;
    if (!board || board->day != day || board->zones.empty())
        return result;
    std::vector<std::string_view> zones(registered.begin(), registered.end());
    for (const Zone& zone : board->zones) {
        if (std::ranges::find(zone.countries, code) != zone.countries.end()
            && std::ranges::find(zones, std::string_view(zone.code)) == zones.end())
            zones.push_back(zone.code);
    }
    result.expectedZones = zones.size();
    if (zones.empty()) {
        result.coverage = Coverage::OutsideCoverage;
        return result;
    }
    auto listed = [&](std::string_view zone_code) { return std::ranges::find(zones, zone_code) != zones.end(); };
    bool shared = listed("DE-LU") || std::ranges::any_of(board->zones, [&](const Zone& zone) {
        return listed(zone.code) && zone.countries.size() > 1;
    });
    if (shared) {
        result.coverage = Coverage::SharedArea;
        return result;
    }
    double total = 0;
    bool any_reporting = false;
    for (std::string_view zone_code : zones) {
        auto first = std::ranges::find(board->zones, zone_code, &Zone::code);
        if (first == board->zones.end())
            continue;
        const Zone& zone = *first;
        any_reporting = any_reporting || reports_generation(zone);
        if (std::find_if(first + 1, board->zones.end(), [&](const Zone& other) { return other.code == zone_code; })
            != board->zones.end())
            continue;
        if (zone.countries.size() != 1 || zone.countries.front() != code || zone.coverage == "missing")
            continue;
        auto types = expected.find(zone_code);
        if (types == expected.end() || types->second.empty())
            continue;
        double megawatts = 0;
        bool counted = true;
        for (const std::string& type : types->second) {
            const std::optional<double>* figure = figure_of(zone, type);
            if (!figure || !*figure || !std::isfinite(**figure) || **figure < 0) {
                counted = false;
                break;
            }
            megawatts += **figure;
        }
        if (!counted)
            continue;
        total += megawatts * 24 / 1000;
        ++result.completeZones;
    }
    if (result.completeZones == result.expectedZones && std::isfinite(total)) {
        result.gwh = total;
        result.coverage = Coverage::Complete;
    } else {
        result.coverage = any_reporting ? Coverage::Partial : Coverage::Missing;
    }
    return result;
}

ampora::Result<Week> attach_week_with(std::vector<Country>& countries, std::string_view day,
    const std::optional<std::vector<Board>>& direct, const DayLoader& loader)
{
    auto last = dated::parse_pattern(day);
    if (!last)
        return ampora::fail("input contains invalid characters");
    std::array<std::string, 7> days;
    for (int i = 0; i < 7; ++i) {
        std::chrono::year_month_day formed(*last - std::chrono::days(6 - i));
        if (!formed.ok() || formed.year() < std::chrono::year(0) || formed.year() > std::chrono::year(9999))
            return ampora::fail("Invalid generation week start date");
        days[i] = ampora::utc::format_day(std::chrono::sys_days(formed));
    }

    std::array<const Board*, 7> direct_of {};
    if (direct) {
        for (const Board& board : *direct) {
            if (board.sample)
                continue;
            for (int i = 0; i < 7; ++i) {
                if (board.day == days[i])
                    direct_of[i] = &board;
            }
        }
    }
    ExpectedTypes first_pass;
    for (const Board* board : direct_of)
        add_expected_types(first_pass, board);

    struct DayWorker {
        std::future<DayLoad> outcome;
        std::jthread thread;
        bool started = false;
    };
    std::array<DayWorker, 7> workers;
    for (int i = 0; i < 7; ++i) {
        bool needed = std::ranges::any_of(countries,
            [&](const Country& country) { return needs_board(country.code, days[i], direct_of[i], first_pass); });
        if (!needed)
            continue;
        std::packaged_task<DayLoad()> task([&loader, &day_text = days[i]] { return loader(day_text); });
        workers[i].outcome = task.get_future();
        try {
            workers[i].thread = std::jthread(std::move(task));
            workers[i].started = true;
        } catch (const std::system_error&) {
            // A day whose worker cannot start is a failed day.
        }
    }
    std::array<std::optional<Board>, 7> proxy_of;
    bool end_day_failed = false;
    for (int i = 0; i < 7; ++i) {
        if (!workers[i].outcome.valid())
            continue;
        DayLoad outcome = ampora::fail("The day could not be loaded.");
        if (workers[i].started) {
            workers[i].thread.join();
            try {
                outcome = workers[i].outcome.get();
            } catch (const std::exception&) {
            }
        }
        if (!outcome) {
            end_day_failed = end_day_failed || i == 6;
            continue;
        }
        proxy_of[i] = std::move(*outcome);
    }

    ExpectedTypes expected;
    for (const Board* board : direct_of)
        add_expected_types(expected, board);
    for (const auto& board : proxy_of)
        add_expected_types(expected, board ? &*board : nullptr);

    Week week;
    week.end_day_failed = end_day_failed;
    std::array<bool, 7> with_readings {};
    bool used_direct = false;
    bool used_proxy = false;
    std::vector<std::pair<std::vector<GenerationDay>, std::optional<double>>> weeks;
    for (const Country& country : countries) {
        std::vector<GenerationDay> seven;
        std::optional<double> total = 0.0;
        for (int i = 0; i < 7; ++i) {
            Chosen chosen
                = choose_day(country.code, days[i], direct_of[i], proxy_of[i] ? &*proxy_of[i] : nullptr, expected);
            used_direct = used_direct || chosen.route == Route::Direct;
            used_proxy = used_proxy || chosen.route == Route::Proxy;
            if (chosen.day.gwh)
                with_readings[i] = true;
            if (chosen.day.coverage == Coverage::Complete && chosen.day.gwh && total)
                *total += *chosen.day.gwh;
            else
                total.reset();
            seven.push_back(std::move(chosen.day));
        }
        if (total)
            ++week.countries_with_totals;
        weeks.emplace_back(std::move(seven), total);
    }
    week.days_with_readings = static_cast<int>(std::ranges::count(with_readings, true));
    week.end_day_has_readings = with_readings[6];
    week.source_name = used_direct && used_proxy ? "Direct ENTSO-E API and Morvane dated API"
        : used_direct                            ? "Direct ENTSO-E API"
                                                 : "Morvane dated API";
    week.source = TRY(source("generationWeek", "ENTSO-E weekly generation", day, "entsoe/board", SampleData::No,
        week_attribution(week.source_name, days[0], days[6])));
    if (used_direct && !used_proxy)
        week.source.url = entsoe_generation_page();
    // Nothing above can fail any more: the countries change now.
    for (size_t i = 0; i < countries.size(); ++i) {
        countries[i].record(
            "generationWeek", "weeklyGeneration", "Seven-day reported electricity generation", weeks[i].second, "GWh");
        countries[i].generationWeek = std::move(weeks[i].first);
    }
    return week;
}

ampora::Result<Week> attach_week(std::vector<Country>& countries, std::string_view day,
    const std::optional<std::vector<Board>>& direct, const json::Value* published, const energy_hourly::Record& record)
{
    std::string last = std::string(day);
    auto loader = [&](std::string_view wanted) -> DayLoad {
        if (wanted == last && published)
            return board_outcome(json::Value(*published), wanted);
        auto fetched = fetch<json::Value>("entsoe/board?date=" + std::string(wanted));
        if (!fetched)
            return std::unexpected(fetched.error());
        if (board_of_day(*fetched, wanted))
            record(*fetched, energy_hourly::Route::Published);
        return board_outcome(*fetched, wanted);
    };
    return attach_week_with(countries, day, direct, loader);
}

}

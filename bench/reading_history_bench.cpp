// The hourly store and the reading history on generated data, each beside the strict JSON reader
// alone on the same files in the same run:
// (a) a year of hourly day files (45 zones with by-type series, 75 borders) read back with `read`;
// (b) saved history for 90 days over three years of daily captures, with and without day indexes.
// AMPORA_BENCH_CAPTURE_DAYS (default 1095) and AMPORA_BENCH_CAPTURE_READINGS (default 200 board
// readings per zone, about 3 MB a capture) shrink (b) for a quick run.
#include "bench/day_indexes.h"
#include "energy/catalogue/energy_project.h"
#include "energy/catalogue/history/date_index.h"
#include "energy/catalogue/history/reading_history.h"
#include "energy/catalogue/index_write_back.h"
#include "energy/hourly/day_json.h"
#include "energy/hourly/store.h"
#include "tests/support/capture_generator.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace json = ampora::json;
namespace hourly = quillon_lib::energy_hourly;
namespace history = quillon_lib::library::energy::history;
using quillon_lib::energy_snapshot::testing::CaptureShape;
using quillon_lib::energy_snapshot::testing::generated_capture;
using quillon_lib::energy_snapshot::testing::store_capture;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t setting(const char* name, size_t fallback)
{
    const char* given = std::getenv(name);
    return given && *given ? static_cast<size_t>(std::strtoull(given, nullptr, 10)) : fallback;
}

std::string day_text(ampora::utc::Day day) { return ampora::utc::format_day(day); }

const ampora::utc::Day first_day = std::chrono::sys_days(std::chrono::year(2023) / 1 / 1);

// 365 day files written once for the run.
class HourlyYear {
public:
    HourlyYear()
    {
        hourly::Series series;
        for (size_t h = 0; h < hourly::hours_per_day; ++h)
            series[h] = 1000.25 + static_cast<double>(h);
        for (int d = 0; d < 365; ++d) {
            hourly::HourlyDay day;
            day.day = day_text(first_day + std::chrono::days(d));
            day.updated_at = "2026-01-01T00:00:00.000Z";
            auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                (first_day + std::chrono::days(d)).time_since_epoch())
                             .count();
            for (size_t h = 0; h < hourly::hours_per_day; ++h)
                day.hours[h] = start + static_cast<int64_t>(h) * 3'600'000;
            for (int z = 0; z < 45; ++z) {
                hourly::HourlyZone zone;
                zone.countries = { "C" + std::to_string(z) };
                zone.load_mw = series;
                for (const char* group : { "nuclear", "gas", "coal", "oil", "hydro", "wind", "solar", "other" })
                    zone.generation_mw[group] = series;
                zone.generation_by_type_mw.emplace();
                for (int t = 0; t < 12; ++t)
                    (*zone.generation_by_type_mw)["type" + std::to_string(t)] = series;
                zone.price_eur = series;
                day.zones["Z" + std::to_string(z)] = std::move(zone);
            }
            for (int b = 0; b < 75; ++b)
                day.borders["Z" + std::to_string(b % 45) + "-Z" + std::to_string(b)] = { "a", "b", series, series };
            std::ofstream(m_temp.path() / (day.day + ".json"), std::ios::binary) << hourly::write_day(day);
            m_days.push_back(day.day);
        }
    }
    const fs::path& folder() const { return m_temp.path(); }
    const std::vector<std::string>& days() const { return m_days; }

private:
    quillon_lib::library::testing::TempFolder m_temp;
    std::vector<std::string> m_days;
};

HourlyYear& hourly_year()
{
    static HourlyYear year;
    return year;
}

void BM_HourlyYearRead(benchmark::State& state)
{
    auto& year = hourly_year();
    for (auto _ : state) {
        for (const auto& day : year.days()) {
            auto read = hourly::read(year.folder(), day);
            if (!read || !*read)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(read);
        }
    }
}
BENCHMARK(BM_HourlyYearRead)->Unit(benchmark::kMillisecond);

void BM_HourlyYearStrictJson(benchmark::State& state)
{
    auto& year = hourly_year();
    for (auto _ : state) {
        for (const auto& day : year.days()) {
            auto value = json::read(read_text(year.folder() / (day + ".json")));
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_HourlyYearStrictJson)->Unit(benchmark::kMillisecond);

// Three years of daily captures in a real library, stored once for the run.
class CaptureYears {
public:
    CaptureYears()
        : m_root(m_temp.path() / "Library")
        , m_library(m_root)
    {
        fs::create_directories(m_root);
        m_project = quillon_lib::library::energy::project_library(m_library).value().project;
        size_t days = setting("AMPORA_BENCH_CAPTURE_DAYS", 1095);
        CaptureShape shape { 40, 60, setting("AMPORA_BENCH_CAPTURE_READINGS", 200) };
        for (size_t d = 0; d < days; ++d) {
            auto capture = generated_capture(day_text(first_day + std::chrono::days(d)), shape);
            auto stored = store_capture(m_library, m_project, capture);
            m_files.push_back(m_root / "European energy"
                / stored.paths.at(quillon_lib::energy_snapshot::testing::capture_item_id(capture)));
        }
        m_period
            = { day_text(first_day + std::chrono::days(days - 90)), day_text(first_day + std::chrono::days(days - 1)) };
    }
    quillon_lib::library::store::Library& library() { return m_library; }
    const std::vector<fs::path>& files() const { return m_files; }
    const history::Period& period() const { return m_period; }
    void drop_indexes() { ampora::bench::drop_day_indexes(m_files); }

private:
    quillon_lib::library::testing::TempFolder m_temp;
    fs::path m_root;
    quillon_lib::library::store::Library m_library;
    std::string m_project;
    std::vector<fs::path> m_files;
    history::Period m_period;
};

CaptureYears& capture_years()
{
    static CaptureYears years;
    return years;
}

std::string history_of(CaptureYears& years)
{
    auto found = history::locations(years.library(), history::Verify::Yes).value();
    return history::saved_history(std::move(found), history::Scope::Country, "DE", years.period());
}

void BM_SavedHistoryIndexed(benchmark::State& state)
{
    auto& years = capture_years();
    benchmark::DoNotOptimize(history_of(years));
    // The day indexes that first request made are written after it.
    quillon_lib::library::energy::IndexWriteBack::shared().wait();
    for (auto _ : state)
        benchmark::DoNotOptimize(history_of(years));
}
BENCHMARK(BM_SavedHistoryIndexed)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StrictJsonCapturesInPeriod(benchmark::State& state)
{
    auto& years = capture_years();
    for (auto _ : state) {
        for (size_t at = years.files().size() - 90; at < years.files().size(); ++at)
            benchmark::DoNotOptimize(json::read(read_text(years.files()[at])));
    }
}
BENCHMARK(BM_StrictJsonCapturesInPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavedHistoryWithoutIndexes(benchmark::State& state)
{
    auto& years = capture_years();
    for (auto _ : state) {
        state.PauseTiming();
        years.drop_indexes();
        state.ResumeTiming();
        benchmark::DoNotOptimize(history_of(years));
    }
    quillon_lib::library::energy::IndexWriteBack::shared().wait();
}
BENCHMARK(BM_SavedHistoryWithoutIndexes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StrictJsonAllCaptures(benchmark::State& state)
{
    auto& years = capture_years();
    for (auto _ : state) {
        for (const auto& file : years.files())
            benchmark::DoNotOptimize(json::read(read_text(file)));
    }
    state.counters["captures"] = static_cast<double>(years.files().size());
    state.counters["capture_bytes"] = static_cast<double>(fs::file_size(years.files().front()));
}
BENCHMARK(BM_StrictJsonAllCaptures)->Unit(benchmark::kMillisecond)->Iterations(1);

}

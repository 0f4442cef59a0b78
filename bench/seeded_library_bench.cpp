// The program on a library of daily captures of the built-in size, as a person who has used it for
// years has one: 100, 1,000, 3,650 (ten years) and 7,300 captures, seeded as the catalogue stores them,
// the program started headless and pinned with this process to one core (the first this process may
// use; run it under `taskset -c <core>` to choose). AMPORA_BENCH_FOLDER names a folder to keep the
// seeded libraries in ("seeded-<count>"), so later runs skip the seeding, which takes minutes at 3,650.
// The program never starts on the seeded folders themselves: each run starts it twice on a copy made
// of hard links, first with an empty cache folder (the first start after seeding, as after a restore
// from backup or a cache cleaner: counters prefixed "cold_"), then on the same folders with the cache
// that start left (as every later start: counters without a prefix). A third start, on a copy of the
// bytes (new inodes, modification and change times, as a plain copy or a restore from backup makes
// them) with an empty cache folder, is a library moved to a new machine: counters prefixed "restored_".
// Each start is asked what the page asks first, in the page's order: energy_workspace (its first
// module asks before anything else loads), then list_energy_snapshots once the workspace has
// answered, then library_info once the list has. Counters of each start, beside their goals: the
// first energy_workspace's time (workspace_first_ms, without a goal), the first list_energy_snapshots
// (goal 2 s; beside it, without a goal, the processor time it took and what it had to fetch from
// storage, to tell a slow listing from a slow disk: first_list_cpu_s, first_list_disk_MB), the first
// library_info's reply size and its time from the start (goal 2 s), an unchanged repeat as
// the page asks it (with the tag of the reply it holds, answered 304) against a stat walk of the same
// files (goal 1.5x; the unconditional repeat, the whole reply sent again, is reported beside it as
// full_repeat_ms without a goal), the resident size at rest (goal 400 MiB) and its growth per capture
// over the 100's (goal 0.1 MiB), the peak resident size from the start through the first
// library_info against the size at rest (goal 1.25x); and, for the kept start, opening one
// capture, reading one small item and the workspace the page asks for as it loads, each against the
// same at 100 captures (goal 1.5x), timed in turns with a program kept running on the 100.
// AMPORA_BENCH_REAL_SIZE=1 adds 100 and 1,000 of the benchmarks' real-size capture (6.7 MB stored),
// against the same goals.
#include "bench/europe_capture.h"
#include "bench/process_memory.h"
#include "bench/stat_walk.h"
#include "energy/catalogue/bundled_snapshot.h"
#include "energy/catalogue/capture_key.h"
#include "energy/catalogue/energy_project.h"
#include "tests/support/running_program.h"
#include "tests/support/stored_captures.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace catalogue = quillon_lib::library::energy;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t baseline_captures = 100;
constexpr double first_info_goal_s = 2;
constexpr double first_list_goal_s = 2;
constexpr double repeat_goal_ratio = 1.5;
constexpr double rest_goal_mib = 400;
constexpr double growth_goal_mib = 0.1;
constexpr double follow_goal_ratio = 1.5;
constexpr double start_peak_goal_ratio = 1.25;
constexpr int repeats = 5;
constexpr int follow_rounds = 21;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What a process has spent so far: its processor time in seconds (user and system, from
// /proc/<pid>/stat) and the bytes it made the kernel fetch from storage rather than the page cache
// (read_bytes of /proc/<pid>/io), so that a slow call is told from a slow disk.
struct Spent {
    double cpu_s = 0;
    double disk_mb = 0;
};

Spent spent(int pid)
{
    Spent figures;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold spaces, in brackets.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int at = 3; at <= 15 && fields >> field; ++at) {
        if (at >= 14)
            figures.cpu_s += double(std::stoll(field)) / double(::sysconf(_SC_CLK_TCK));
    }
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("read_bytes: "))
            figures.disk_mb = double(std::stoll(line.substr(12))) / 1e6;
    }
    return figures;
}

// This process, and every program it starts, on one core.
void pin_to_one_core()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(core, &one);
            ::sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

enum class CaptureSize { BuiltIn, Real };

// A data folder whose library holds `count` daily captures of the built-in capture, or of the
// benchmarks' real-size one.
class SeededLibrary {
public:
    SeededLibrary(size_t count, CaptureSize size)
    {
        const char* kept = std::getenv("AMPORA_BENCH_FOLDER");
        const std::string name = (size == CaptureSize::Real ? "seeded-real-" : "seeded-") + std::to_string(count);
        m_data = (kept && *kept ? fs::path(kept) : m_temp.path()) / name;
        const fs::path library_root = m_data / "com.tarnell.ampora" / "Library";
        auto capture
            = size == CaptureSize::Real ? ampora::bench::europe(3u << 20) : catalogue::bundled_snapshot().value();
        const auto first = ampora::utc::parse_day("2016-01-01").value();
        for (size_t day : { size_t(0), count / 2, count - 1 }) {
            auto key
                = catalogue::capture_key(quillon_lib::library::testing::dated_capture(capture, first, day)).value();
            m_keys.push_back(std::move(key));
        }
        // Named apart from the folders earlier versions of this benchmark started the program on.
        const fs::path done = m_data / "seeded-unstarted";
        if (fs::exists(done))
            return;
        fs::remove_all(m_data);
        fs::create_directories(library_root);
        quillon_lib::library::store::Library library { library_root };
        auto [project, snapshot] = catalogue::project_library(library).value();
        auto stored = quillon_lib::library::testing::store_captures(library, project, std::move(snapshot), count,
            [&](size_t day) { return quillon_lib::library::testing::dated_capture(capture, first, day); });
        if (!stored)
            throw std::runtime_error(stored.error().message);
        std::ofstream(done) << count;
    }

    // The seeded data folder, never started on.
    fs::path data_home() const { return m_data; }
    // The capture in the middle of the days.
    std::string middle_capture() const { return std::string(catalogue::capture_item_prefix) + m_keys[1]; }
    // Malta's file of that capture, its smallest.
    std::string small_item() const { return "disk-item-energy-country-" + m_keys[1] + "-MT"; }

private:
    quillon_lib::library::testing::TempFolder m_temp;
    fs::path m_data;
    std::vector<std::string> m_keys;
};

enum class Copy { HardLinks, Bytes };

// What a run starts the program on: a copy of the seeded data folder, made of hard links, which the
// program leaves alone (it replaces a file by renaming a new one over it, never writes into one), or of
// the files' bytes; and a cache folder of its own, empty until the first start fills it. Removed with
// the run.
class StartedLibrary {
public:
    StartedLibrary(const SeededLibrary& seeded, Copy copy)
        : m_home(seeded.data_home().parent_path()
            / ((copy == Copy::Bytes ? "restored-" : "started-") + seeded.data_home().filename().string()))
    {
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        fs::copy(seeded.data_home(), data_home(),
            fs::copy_options::recursive
                | (copy == Copy::HardLinks ? fs::copy_options::create_hard_links : fs::copy_options::none));
    }
    ~StartedLibrary()
    {
        std::error_code ignored;
        fs::remove_all(m_home, ignored);
    }
    StartedLibrary(const StartedLibrary&) = delete;
    StartedLibrary& operator=(const StartedLibrary&) = delete;

    // XDG_DATA_HOME and XDG_CACHE_HOME for the program.
    fs::path data_home() const { return m_home / "data"; }
    fs::path cache_home() const { return m_home / "cache"; }
    fs::path root() const { return data_home() / "com.tarnell.ampora" / "Library"; }

private:
    fs::path m_home;
};

SeededLibrary& seeded(size_t count, CaptureSize size)
{
    static std::map<std::pair<size_t, CaptureSize>, std::unique_ptr<SeededLibrary>> made;
    auto& library = made[{ count, size }];
    if (!library)
        library = std::make_unique<SeededLibrary>(count, size);
    return *library;
}

struct Figures {
    double reply_mb = 0;
    double workspace_first_ms = 0;
    double first_info_s = 0;
    double first_list_s = 0;
    double first_list_cpu_s = 0;
    double first_list_disk_mb = 0;
    double repeat_ms = 0;
    double full_repeat_ms = 0;
    double stat_walk_ms = 0;
    double rest_mib = 0;
    // The peak resident size from the start through the first library_info.
    double start_peak_mib = 0;
};

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// The median wall time of `call`, in milliseconds.
double median_ms(const auto& call)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        call();
        times.push_back(seconds_since(start) * 1000);
    }
    return median(times);
}

void expect_status(const ampora::testing::HttpReply& reply, int status, const char* what)
{
    if (reply.status != status)
        throw std::runtime_error(std::string(what) + " answered " + std::to_string(reply.status) + " where "
            + std::to_string(status) + " was expected: " + reply.body.substr(0, 300));
}

void expect_ok(const ampora::testing::HttpReply& reply, const char* what) { expect_status(reply, 200, what); }

// The program started on a library and the figures of its first minutes, as the page meets it.
struct Measured {
    std::unique_ptr<ampora::testing::RunningProgram> program;
    Figures figures;
};

Measured start_and_measure(const StartedLibrary& library)
{
    Measured measured;
    Figures& figures = measured.figures;
    auto start = Clock::now();
    measured.program = std::make_unique<ampora::testing::RunningProgram>(std::map<std::string, std::string> {
        { "XDG_DATA_HOME", library.data_home().string() }, { "XDG_CACHE_HOME", library.cache_home().string() } });
    auto& program = *measured.program;
    auto asked = Clock::now();
    expect_ok(program.invoke("energy_workspace"), "energy_workspace");
    figures.workspace_first_ms = seconds_since(asked) * 1000;
    const Spent before = spent(program.pid());
    asked = Clock::now();
    expect_ok(program.invoke("list_energy_snapshots"), "list_energy_snapshots");
    figures.first_list_s = seconds_since(asked);
    const Spent after = spent(program.pid());
    figures.first_list_cpu_s = after.cpu_s - before.cpu_s;
    figures.first_list_disk_mb = after.disk_mb - before.disk_mb;
    auto first = program.invoke("library_info");
    figures.first_info_s = seconds_since(start);
    expect_ok(first, "library_info");
    figures.reply_mb = double(first.body.size()) / 1e6;
    first = {};
    figures.start_peak_mib = double(ampora::bench::status_kib("VmHWM:", std::to_string(program.pid()))) / 1024;

    std::string tag;
    figures.full_repeat_ms = median_ms([&] {
        auto reply = program.invoke("library_info");
        expect_ok(reply, "library_info");
        tag = reply.headers["ETag"];
    });
    // Each repeat right after a stat walk of the same files, so that whatever else the machine
    // does at the time (this one is shared) weighs on both sides of the ratio alike.
    const std::map<std::string, std::string> held { { "If-None-Match", tag } };
    int folder = ::open(library.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<double> walks;
    std::vector<double> repeated;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(ampora::bench::stat_walk(folder));
        walks.push_back(seconds_since(start) * 1000);
        start = Clock::now();
        expect_status(program.invoke("library_info", ampora::json::Value::object(), held), 304, "library_info");
        repeated.push_back(seconds_since(start) * 1000);
    }
    ::close(folder);
    figures.stat_walk_ms = median(walks);
    figures.repeat_ms = median(repeated);

    // At rest: the page's first requests answered and nothing running.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    figures.rest_mib = double(ampora::bench::status_kib("VmRSS:", std::to_string(program.pid()))) / 1024;
    return measured;
}

// Opening one capture, reading one small item and the page's workspace, timed in turns on the two
// running programs, so that whatever else the machine does weighs on both sides of the ratio alike.
struct Follow {
    double open_ms = 0;
    double read_ms = 0;
    double workspace_ms = 0;
};

std::pair<Follow, Follow> follow_in_turns(const Measured& small, const SeededLibrary& small_library,
    const Measured& large, const SeededLibrary& large_library)
{
    std::vector<double> times[6];
    auto timed = [](std::vector<double>& into, const ampora::testing::RunningProgram& program, const char* command,
                     const ampora::json::Value& arguments) {
        auto start = Clock::now();
        expect_ok(program.invoke(command, arguments), command);
        into.push_back(seconds_since(start) * 1000);
    };
    const ampora::json::Value small_open { { "id", small_library.middle_capture() } };
    const ampora::json::Value large_open { { "id", large_library.middle_capture() } };
    const ampora::json::Value small_read { { "id", small_library.small_item() } };
    const ampora::json::Value large_read { { "id", large_library.small_item() } };
    const ampora::json::Value none = ampora::json::Value::object();
    for (int i = 0; i < follow_rounds; ++i) {
        timed(times[0], *small.program, "open_energy_snapshot", small_open);
        timed(times[1], *large.program, "open_energy_snapshot", large_open);
        timed(times[2], *small.program, "library_original", small_read);
        timed(times[3], *large.program, "library_original", large_read);
        timed(times[4], *small.program, "energy_workspace", none);
        timed(times[5], *large.program, "energy_workspace", none);
    }
    return { { median(times[0]), median(times[2]), median(times[4]) },
        { median(times[1]), median(times[3]), median(times[5]) } };
}

// A library started twice: the first start's figures, and the second start, kept running; and the
// first start on a restored copy.
struct Opened {
    std::unique_ptr<StartedLibrary> folders;
    Figures cold;
    Measured kept;
    Figures restored;
};

Opened open_twice(const SeededLibrary& library)
{
    Opened opened;
    opened.folders = std::make_unique<StartedLibrary>(library, Copy::HardLinks);
    opened.cold = start_and_measure(*opened.folders).figures;
    opened.kept = start_and_measure(*opened.folders);
    opened.restored = start_and_measure(StartedLibrary(library, Copy::Bytes)).figures;
    return opened;
}

Opened& baseline(CaptureSize size)
{
    static std::map<CaptureSize, Opened> made;
    auto& opened = made[size];
    if (!opened.kept.program)
        opened = open_twice(seeded(baseline_captures, size));
    return opened;
}

// A start's counters, named with `prefix`; true when they meet their goals.
bool report_start(
    benchmark::State& state, const std::string& prefix, const Figures& figures, const Figures& small, size_t count)
{
    const double repeat_ratio = figures.repeat_ms / figures.stat_walk_ms;
    const double start_peak_ratio = figures.start_peak_mib / figures.rest_mib;
    const double growth
        = count > baseline_captures ? (figures.rest_mib - small.rest_mib) / double(count - baseline_captures) : 0;
    state.counters[prefix + "reply_MB"] = figures.reply_mb;
    state.counters[prefix + "workspace_first_ms"] = figures.workspace_first_ms;
    state.counters[prefix + "first_info_s"] = figures.first_info_s;
    state.counters[prefix + "first_list_s"] = figures.first_list_s;
    state.counters[prefix + "first_list_cpu_s"] = figures.first_list_cpu_s;
    state.counters[prefix + "first_list_disk_MB"] = figures.first_list_disk_mb;
    state.counters[prefix + "repeat_ms"] = figures.repeat_ms;
    state.counters[prefix + "full_repeat_ms"] = figures.full_repeat_ms;
    state.counters[prefix + "stat_walk_ms"] = figures.stat_walk_ms;
    state.counters[prefix + "repeat_ratio"] = repeat_ratio;
    state.counters[prefix + "rest_MiB"] = figures.rest_mib;
    state.counters[prefix + "growth_MiB_per_capture"] = growth;
    state.counters[prefix + "start_peak_MiB"] = figures.start_peak_mib;
    state.counters[prefix + "start_peak_ratio"] = start_peak_ratio;
    return figures.first_info_s <= first_info_goal_s && figures.first_list_s <= first_list_goal_s
        && repeat_ratio <= repeat_goal_ratio && figures.rest_mib <= rest_goal_mib && growth <= growth_goal_mib
        && start_peak_ratio <= start_peak_goal_ratio;
}

void seeded_library(benchmark::State& state, CaptureSize size)
{
    pin_to_one_core();
    const auto count = size_t(state.range(0));
    auto& small_library = seeded(baseline_captures, size);
    auto& library = seeded(count, size);
    Figures cold;
    Figures kept;
    Figures restored;
    Follow base;
    Follow follow;
    for (auto _ : state) {
        try {
            const Opened& small = baseline(size);
            Opened opened;
            const Opened& large = count == baseline_captures ? small : (opened = open_twice(library));
            std::tie(base, follow) = follow_in_turns(small.kept, small_library, large.kept, library);
            cold = large.cold;
            kept = large.kept.figures;
            restored = large.restored;
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        state.SetIterationTime(cold.first_info_s);
    }
    const Opened& small = baseline(size);
    const bool cold_met = report_start(state, "cold_", cold, small.cold, count);
    const bool kept_met = report_start(state, "", kept, small.kept.figures, count);
    const bool restored_met = report_start(state, "restored_", restored, small.restored, count);
    const double open_ratio = follow.open_ms / base.open_ms;
    const double read_ratio = follow.read_ms / base.read_ms;
    const double workspace_ratio = follow.workspace_ms / base.workspace_ms;
    state.counters["captures"] = double(count);
    state.counters["first_info_goal_s"] = first_info_goal_s;
    state.counters["first_list_goal_s"] = first_list_goal_s;
    state.counters["repeat_goal_ratio"] = repeat_goal_ratio;
    state.counters["rest_goal_MiB"] = rest_goal_mib;
    state.counters["growth_goal_MiB"] = growth_goal_mib;
    state.counters["start_peak_goal_ratio"] = start_peak_goal_ratio;
    state.counters["open_ms"] = follow.open_ms;
    state.counters["open_base_ms"] = base.open_ms;
    state.counters["open_ratio"] = open_ratio;
    state.counters["read_ms"] = follow.read_ms;
    state.counters["read_base_ms"] = base.read_ms;
    state.counters["read_ratio"] = read_ratio;
    state.counters["workspace_ms"] = follow.workspace_ms;
    state.counters["workspace_base_ms"] = base.workspace_ms;
    state.counters["workspace_ratio"] = workspace_ratio;
    state.counters["follow_goal_ratio"] = follow_goal_ratio;
    state.counters["cold_goals_met"] = cold_met;
    state.counters["restored_goals_met"] = restored_met;
    state.counters["goals_met"] = cold_met && kept_met && restored_met && open_ratio <= follow_goal_ratio
        && read_ratio <= follow_goal_ratio && workspace_ratio <= follow_goal_ratio;
}
void BM_SeededLibrary(benchmark::State& state) { seeded_library(state, CaptureSize::BuiltIn); }
BENCHMARK(BM_SeededLibrary)
    ->ArgName("captures")
    ->Arg(baseline_captures)
    ->Arg(1'000)
    ->Arg(3'650)
    ->Arg(7'300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A first start on a library that lacks its built-in capture, as every seeded one does, and the daily
// refresh after it, offline (the build's proxy address resolves nowhere), so that all the refresh does
// is its own work before the download. Each program starts on a copy of its own, with an empty cache
// folder; the page's first requests are answered (library_info, energy_workspace, which stores the
// built-in capture, list_energy_snapshots) before it rests. Counters: the peak resident size up to
// the workspace's reply against the size at rest (goal 1.25x), and beside it the workspace's own peak,
// storing the built-in capture, without library_info's before it; the refresh's peak against the size
// at rest (goal 1.25x); the first refresh's time, as the page's automatic refresh after the start meets
// it, and the median of the repeats after it, each against the same at 100 captures (goal 1.5x: the work
// before the download does not grow with the captures).
constexpr double refresh_peak_goal_ratio = 1.25;
constexpr double refresh_time_goal_ratio = 1.5;

struct RefreshFigures {
    // Up to library_info's reply, and up to the workspace's; and from library_info's reply to the
    // workspace's.
    double info_peak_mib = 0;
    double start_peak_mib = 0;
    double workspace_peak_mib = 0;
    double rest_mib = 0;
    double refresh_peak_mib = 0;
    double first_refresh_ms = 0;
    // The median of the repeats after the first.
    double refresh_ms = 0;
};

RefreshFigures start_and_refresh(const SeededLibrary& seeded_library)
{
    StartedLibrary library(seeded_library, Copy::HardLinks);
    ampora::testing::RunningProgram program(std::map<std::string, std::string> {
        { "XDG_DATA_HOME", library.data_home().string() }, { "XDG_CACHE_HOME", library.cache_home().string() } });
    const std::string process = std::to_string(program.pid());
    const auto mib = [&](const char* field) { return double(ampora::bench::status_kib(field, process)) / 1024; };
    RefreshFigures figures;
    expect_ok(program.invoke("library_info"), "library_info");
    figures.info_peak_mib = mib("VmHWM:");
    ampora::bench::reset_peak(process);
    expect_ok(program.invoke("energy_workspace"), "energy_workspace");
    figures.workspace_peak_mib = mib("VmHWM:");
    figures.start_peak_mib = std::max(figures.info_peak_mib, figures.workspace_peak_mib);
    expect_ok(program.invoke("list_energy_snapshots"), "list_energy_snapshots");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    figures.rest_mib = mib("VmRSS:");
    ampora::bench::reset_peak(process);
    // Offline the refresh fails at the download ("The provider could not be reached."): what it did
    // before is what is measured.
    const auto refresh
        = [&] { expect_status(program.invoke("refresh_energy_workspace"), 400, "refresh_energy_workspace"); };
    const auto start = Clock::now();
    refresh();
    figures.first_refresh_ms = seconds_since(start) * 1000;
    // The median of a few: offline, how soon the lookup fails varies from one refresh to the next.
    figures.refresh_ms = median_ms(refresh);
    figures.refresh_peak_mib = mib("VmHWM:");
    return figures;
}

void BM_SeededStartAndRefresh(benchmark::State& state)
{
    pin_to_one_core();
    static std::optional<RefreshFigures> small;
    const auto count = size_t(state.range(0));
    RefreshFigures figures;
    for (auto _ : state) {
        try {
            if (!small)
                small = start_and_refresh(seeded(baseline_captures, CaptureSize::BuiltIn));
            figures = count == baseline_captures ? *small : start_and_refresh(seeded(count, CaptureSize::BuiltIn));
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            return;
        }
        state.SetIterationTime(figures.refresh_ms / 1000);
    }
    const double start_ratio = figures.start_peak_mib / figures.rest_mib;
    const double refresh_ratio = figures.refresh_peak_mib / figures.rest_mib;
    const double time_ratio = figures.refresh_ms / small->refresh_ms;
    const double first_time_ratio = figures.first_refresh_ms / small->first_refresh_ms;
    state.counters["captures"] = double(count);
    state.counters["rest_MiB"] = figures.rest_mib;
    state.counters["info_peak_MiB"] = figures.info_peak_mib;
    state.counters["start_peak_MiB"] = figures.start_peak_mib;
    state.counters["start_peak_ratio"] = start_ratio;
    state.counters["start_peak_goal_ratio"] = start_peak_goal_ratio;
    state.counters["workspace_peak_MiB"] = figures.workspace_peak_mib;
    state.counters["workspace_peak_ratio"] = figures.workspace_peak_mib / figures.rest_mib;
    state.counters["refresh_peak_MiB"] = figures.refresh_peak_mib;
    state.counters["refresh_peak_ratio"] = refresh_ratio;
    state.counters["refresh_peak_goal_ratio"] = refresh_peak_goal_ratio;
    state.counters["first_refresh_ms"] = figures.first_refresh_ms;
    state.counters["first_refresh_base_ms"] = small->first_refresh_ms;
    state.counters["first_refresh_time_ratio"] = first_time_ratio;
    state.counters["refresh_ms"] = figures.refresh_ms;
    state.counters["refresh_base_ms"] = small->refresh_ms;
    state.counters["refresh_time_ratio"] = time_ratio;
    state.counters["refresh_time_goal_ratio"] = refresh_time_goal_ratio;
    state.counters["goals_met"] = start_ratio <= start_peak_goal_ratio && refresh_ratio <= refresh_peak_goal_ratio
        && first_time_ratio <= refresh_time_goal_ratio && time_ratio <= refresh_time_goal_ratio;
}
BENCHMARK(BM_SeededStartAndRefresh)
    ->ArgName("captures")
    ->Arg(baseline_captures)
    ->Arg(3'650)
    ->Arg(7'300)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The real-size capture at 1,000 seeds 6.7 GB, so it runs only when asked for.
const bool real_size_registered = [] {
    const char* asked = std::getenv("AMPORA_BENCH_REAL_SIZE");
    if (!asked || std::string_view(asked) != "1")
        return false;
    benchmark::RegisterBenchmark(
        "BM_SeededRealSizeLibrary", [](benchmark::State& state) { seeded_library(state, CaptureSize::Real); })
        ->ArgName("captures")
        ->Arg(baseline_captures)
        ->Arg(1'000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    return true;
}();

}

// library_info on a generated library of 100 projects and 10,000 items, cold (empty item text
// cache) and warm, beside a plain stat walk of the same tree; warm on one project holding 10,000
// deliverables; and, at 10,000, 40,000 and 160,000 items, unchanged and rebuilt against the stat walk.
#include "bench/stat_walk.h"
#include "bench/stopwatch.h"
#include "library/store/library.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quillon_lib::library::store::Library;

constexpr int project_count = 100;

// A generated library of 100 projects, made once for the whole run and indexed by a first snapshot.
class GeneratedLibrary {
public:
    explicit GeneratedLibrary(int items_per_project)
        : m_root(m_temp.path() / "Library")
    {
        const std::string session
            = R"({"provider":"codex","instructions":"Compare","template":"","attachments":[],"messages":[{"role":"user","text":"Which day?"}]})";
        for (int p = 0; p < project_count; ++p) {
            fs::path project = m_root / ("Project " + std::to_string(p));
            for (const char* sub : { "Sources/reports", "Sessions", "Deliverables/charts", ".pellam" })
                fs::create_directories(project / sub);
            // Each hundred items: 30 tables, 20 reports, 10 sessions, 25 notes and 15 charts.
            for (int i = 0; i < items_per_project; ++i) {
                std::string n = std::to_string(i);
                int share = i % 100;
                if (share < 30)
                    write(project / "Sources" / ("table-" + n + ".csv"), "day,value\n2025-01-01," + n + "\n");
                else if (share < 50)
                    write(project / "Sources/reports" / ("report-" + n + ".pdf"), "%PDF-1.7 " + n);
                else if (share < 60)
                    write(project / "Sessions" / ("chat-" + n + ".json"), session);
                else if (share < 85)
                    write(project / "Deliverables" / ("note-" + n + ".md"), "# Note " + n + "\n\nFindings.\n");
                else
                    write(project / "Deliverables/charts" / ("chart-" + n + ".d3.js"), "export default () => {};\n");
            }
        }
        Library library(m_root);
        if (!library.snapshot())
            throw std::runtime_error("the generated library does not load");
    }

    const fs::path& root() const { return m_root; }

private:
    static void write(const fs::path& path, const std::string& content)
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            throw std::runtime_error("cannot write " + path.string());
        ::close(fd);
    }

    quillon_lib::library::testing::TempFolder m_temp;
    fs::path m_root;
};

// The library of `items` items (a multiple of 100), made at its first use.
GeneratedLibrary& generated(int items = 10'000)
{
    static std::map<int, std::unique_ptr<GeneratedLibrary>> made;
    auto& library = made[items];
    if (!library)
        library = std::make_unique<GeneratedLibrary>(items / project_count);
    return *library;
}

// What library_info does inside the access wrapper: the snapshot's JSON text, the last one again
// while the library is unchanged.
size_t library_info(Library& library)
{
    auto text = library.snapshot_text();
    if (!text)
        throw std::runtime_error(text.error().message);
    return (*text)->size();
}

// The snapshot built anew and written, as after any change to the library.
size_t rebuilt_listing(Library& library)
{
    auto snapshot = library.snapshot();
    if (!snapshot)
        throw std::runtime_error(snapshot.error().message);
    return snapshot->json_text().size();
}

// Cold: a new Library for every snapshot, so its item text cache and index cache start empty and
// every index and item text is read and parsed again. The kernel's page cache stays warm (the tree
// was just written and read), so this measures the program's own work, not the disk.
void BM_LibraryInfoCold(benchmark::State& state)
{
    const fs::path& root = generated().root();
    for (auto _ : state) {
        Library library(root);
        benchmark::DoNotOptimize(library_info(library));
    }
}
BENCHMARK(BM_LibraryInfoCold)->Unit(benchmark::kMillisecond);

void BM_LibraryInfoWarm(benchmark::State& state)
{
    Library library(generated().root());
    library_info(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(library_info(library));
}
BENCHMARK(BM_LibraryInfoWarm)->Unit(benchmark::kMillisecond);

// One project holding 10,000 deliverables, as the Deliverables pane's first paint meets it.
class LargeProject {
public:
    LargeProject()
        : m_root(m_temp.path() / "Library")
    {
        fs::path project = m_root / "European energy";
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            fs::create_directories(project / sub);
        for (int i = 0; i < 10'000; ++i) {
            std::string n = std::to_string(i);
            std::ofstream(
                project / "Deliverables" / ("note-" + std::string(5 - std::min<size_t>(5, n.size()), '0') + n + ".md"))
                << "# Note " << n << "\n";
        }
        Library library(m_root);
        if (!library.snapshot())
            throw std::runtime_error("the large project does not load");
    }

    const fs::path& root() const { return m_root; }

private:
    quillon_lib::library::testing::TempFolder m_temp;
    fs::path m_root;
};

LargeProject& large_project()
{
    static LargeProject large;
    return large;
}

void BM_LibraryInfoOneLargeProject(benchmark::State& state)
{
    Library library(large_project().root());
    library_info(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(library_info(library));
}
BENCHMARK(BM_LibraryInfoOneLargeProject)->Unit(benchmark::kMillisecond);

void BM_RebuiltListingOneLargeProject(benchmark::State& state)
{
    Library library(large_project().root());
    rebuilt_listing(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(rebuilt_listing(library));
}
BENCHMARK(BM_RebuiltListingOneLargeProject)->Unit(benchmark::kMillisecond);

using ampora::bench::stat_walk;

void BM_PlainStatWalk(benchmark::State& state)
{
    int root = ::open(generated().root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state)
        benchmark::DoNotOptimize(stat_walk(root));
    ::close(root);
}
BENCHMARK(BM_PlainStatWalk)->Unit(benchmark::kMillisecond);

}

namespace {

// The series: library_info of an unchanged library, and of one rebuilt after a change (a file of one
// project written again), each against a stat walk of the same tree timed in the same iteration.
// Goal: both within 1.5x of the stat walk at every size.
constexpr double listing_goal = 1.5;

enum class ListingCase { Unchanged, Rebuilt };

void BM_LibraryInfoAgainstStatWalk(benchmark::State& state)
{
    const int items = int(state.range(0));
    const auto listing_case = ListingCase(state.range(1));
    const fs::path& root = generated(items).root();
    const fs::path changed = root / "Project 7" / "Sources" / "table-0.csv";
    Library library(root);
    library_info(library);
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    double walk = 0;
    double listing = 0;
    int round = 0;
    for (auto _ : state) {
        if (listing_case == ListingCase::Rebuilt) {
            std::ofstream(changed, std::ios::trunc) << "day,value\n2025-01-01," << ++round << "\n";
        }
        double walked = ampora::bench::seconds_of([&] { benchmark::DoNotOptimize(stat_walk(folder)); });
        double listed = ampora::bench::seconds_of([&] { benchmark::DoNotOptimize(library_info(library)); });
        walk += walked;
        listing += listed;
        state.SetIterationTime(listed);
    }
    ::close(folder);
    state.counters["items"] = items;
    state.counters["stat_walk_ms"] = walk * 1000 / double(state.iterations());
    state.counters["ratio"] = listing / walk;
    state.counters["goal_ratio"] = listing_goal;
    state.counters["goal_met"] = listing / walk <= listing_goal ? 1 : 0;
}
BENCHMARK(BM_LibraryInfoAgainstStatWalk)
    ->ArgNames({ "items", "rebuilt" })
    ->ArgsProduct({ { 10'000, 40'000, 160'000 }, { int(ListingCase::Unchanged), int(ListingCase::Rebuilt) } })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2);

}

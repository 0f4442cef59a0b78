// The link search of a capture deletion: building the automaton for many capture files and
// scanning a long session through it.
#include "library/store/pattern_matcher.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using quillon_lib::library::store::PatternMatcher;

namespace {

// Two patterns (item id, short path) for each of `captures` captures with 30 country files.
std::vector<std::string> capture_patterns(int captures)
{
    std::vector<std::string> patterns;
    for (int capture = 0; capture < captures; ++capture) {
        std::string key = "2026-03-" + std::to_string(10 + capture % 18) + "T06-30-" + std::to_string(10 + capture % 50)
            + ".120000000Z";
        for (int country = 0; country < 30; ++country) {
            std::string code { static_cast<char>('A' + country % 26), static_cast<char>('A' + country / 26) };
            patterns.push_back("disk-item-energy-country-" + key + "-" + code);
            patterns.push_back("Captures/" + key + "/" + code + ".json");
        }
    }
    return patterns;
}

// A session's JSON text: prose and item ids of other captures, none of them chosen.
std::string session_text(size_t size)
{
    std::string text;
    const std::string line
        = R"({"role":"assistant","text":"Gas storage in disk-item-energy-country-2025-01-01T00-00-00Z-DE rose by 2.1 TWh."},)";
    while (text.size() < size)
        text += line;
    return text;
}

}

static void BuildForCaptureFiles(benchmark::State& state)
{
    auto patterns = capture_patterns(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PatternMatcher::build(patterns));
    state.counters["patterns"] = static_cast<double>(patterns.size());
}
BENCHMARK(BuildForCaptureFiles)->Arg(1)->Arg(20);

static void ScanSession(benchmark::State& state)
{
    auto matcher = *PatternMatcher::build(capture_patterns(static_cast<int>(state.range(0))));
    std::string text = session_text(8 << 20);
    size_t found = 0;
    for (auto _ : state) {
        matcher.search(text, [&](size_t) { ++found; });
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ScanSession)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

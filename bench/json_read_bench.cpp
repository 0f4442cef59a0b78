// The strict JSON reader on a 5 MB capture-shaped document, beside nlohmann's own parse of the
// same text into the same value type and simdjson's parse into its own document, in one run.
#include "bench/process_memory.h"
#include "bench/stopwatch.h"
#include "platform/json/json.h"
#include "platform/runtime/allocator.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <string>

namespace {

// A snapshot record as a capture stores it: feed results, a market board of cells, and countries
// with figures, hourly series and a week of generation, repeated until the text reaches `size`.
std::string capture_document(size_t size)
{
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525 + 1013904223;
        return state >> 8;
    };
    auto decimal = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", double(next() % 2000000) / 997.0 - 400.0);
        return std::string(text);
    };
    std::string out = R"({"capturedAt":"2026-12-17T10:05:35.123456789Z","requestedDay":"2026-12-16","feedResults":[)";
    for (int i = 0; i < 12; ++i) {
        out += (i ? "," : "");
        out += R"({"key":"feed)" + std::to_string(i) + R"(","status":"available","outcome":"reported",)"
            + R"("reportedDate":"2026-12-16","sourceUrl":"https://example.org/feeds/)" + std::to_string(i)
            + R"(?date=2026-12-16","detail":"Read \"all\" rows \u00e9 fine."})";
    }
    out += R"(],"marketBoard":{"day":"2026-12-16","mode":"stored-zones","warnings":[],"zones":[)";
    for (int i = 0; i < 40; ++i) {
        out += (i ? "," : "");
        out += R"({"code":"Z)" + std::to_string(i) + R"(","price":{"value":)" + decimal() + R"(},"demand":{"value":)"
            + std::to_string(next() % 90000) + R"(,"state":"partial"},"renewableShare":{"value":)" + decimal() + "}}";
    }
    out += R"(]},"countries":[)";
    for (int country = 0; out.size() < size; ++country) {
        out += (country ? "," : "");
        out += R"({"code":"C)" + std::to_string(country) + R"(","name":"Country )" + std::to_string(country)
            + R"(","figures":[)";
        for (int f = 0; f < 8; ++f) {
            out += (f ? "," : "");
            out += R"({"source":"generationWeek","key":"figure)" + std::to_string(f)
                + R"(","label":"Seven-day reported electricity generation","unit":"GWh","value":)" + decimal()
                + R"(,"sample":false})";
        }
        out += R"(],"hourly":[)";
        for (int h = 0; h < 96; ++h)
            out += (h ? "," : "") + decimal();
        out += R"(],"generationWeek":[)";
        for (int d = 0; d < 7; ++d) {
            out += (d ? "," : "");
            out += R"({"day":"2026-12-1)" + std::to_string(d) + R"(","gwh":)" + decimal()
                + R"(,"coverage":"complete","types":)" + std::to_string(next() % 20) + "}";
        }
        out += "]}";
    }
    return out + R"(],"sources":[{"key":"eex","name":"EEX delayed futures trades","sample":false}]})";
}

// Stored captures are two-space indented with sorted keys; request bodies are compact.
enum class CaptureForm { Stored, Compact };

const std::string& capture_text(CaptureForm form)
{
    static const std::string compact = capture_document(5u << 20);
    // About as many bytes once indented as the compact form.
    static const std::string stored
        = ampora::json::write_sorted_pretty(ampora::json::Value::parse(capture_document(11u << 18)));
    return form == CaptureForm::Stored ? stored : compact;
}

// The strict reader's goal on each form.
constexpr double strict_goal_mib_per_s = 400;

// simdjson's speed per form and the time freeing the strict reader's value takes, for the shares
// the benchmarks that follow them report.
struct Speeds {
    double simdjson = 0;
    double teardown_seconds = 0;
};
Speeds& speeds_of(CaptureForm form)
{
    static Speeds speeds[2];
    return speeds[int(form)];
}

double mib_per_second(const benchmark::State& state, const std::string& text, double seconds)
{
    return double(state.iterations()) * double(text.size()) / (1 << 20) / seconds;
}

void BM_NlohmannParse(benchmark::State& state)
{
    ampora::bench::use_program_allocator_policy();
    const auto form = CaptureForm(state.range(0));
    const std::string& text = capture_text(form);
    double seconds = 0;
    for (auto _ : state) {
        seconds += ampora::bench::seconds_of([&] {
            auto value = ampora::json::Value::parse(text);
            benchmark::DoNotOptimize(value);
        });
    }
    state.counters["MiB_per_s"] = mib_per_second(state, text, seconds);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["MiB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_NlohmannParse)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// simdjson's own parse into its document, reusing one parser: the floor of any reader built on it.
void BM_SimdjsonParse(benchmark::State& state)
{
    ampora::bench::use_program_allocator_policy();
    const auto form = CaptureForm(state.range(0));
    const std::string& text = capture_text(form);
    simdjson::dom::parser parser;
    double seconds = 0;
    for (auto _ : state) {
        seconds += ampora::bench::seconds_of([&] {
            simdjson::dom::element root;
            if (parser.parse(text).get(root) != simdjson::SUCCESS)
                state.SkipWithError("simdjson refused the capture");
            benchmark::DoNotOptimize(root);
        });
    }
    speeds_of(form).simdjson = mib_per_second(state, text, seconds);
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["MiB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_SimdjsonParse)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Freeing the value the strict reader made, alone, and making the same nodes again by copying
// without reading any text: the two shares of every read's time that no parser changes. The caller
// owns and frees the value, so its freeing counts in every reader's time here.
void BM_StrictValueTeardown(benchmark::State& state)
{
    ampora::bench::use_program_allocator_policy();
    const auto form = CaptureForm(state.range(0));
    const std::string& text = capture_text(form);
    double seconds = 0;
    double copy_seconds = 0;
    for (auto _ : state) {
        auto value = ampora::json::read(text);
        if (!value)
            state.SkipWithError(value.error().message.c_str());
        // Making the same nodes again without reading any text, freed apart from this count.
        ampora::json::Value copy;
        copy_seconds += ampora::bench::seconds_of([&] { copy = *value; });
        seconds += ampora::bench::seconds_of([&] { *value = ampora::json::Value(); });
    }
    const double seconds_per_read = seconds / double(state.iterations());
    state.counters["copy_ms"] = copy_seconds * 1e3 / double(state.iterations());
    speeds_of(form).teardown_seconds = seconds_per_read;
    state.counters["teardown_ms"] = seconds_per_read * 1e3;
    const double mib = double(text.size()) / (1 << 20);
    state.counters["goal_ms"] = mib / strict_goal_mib_per_s * 1e3;
    // The least any reader built on simdjson's document could take: its parse, then this.
    state.counters["simdjson_parse_and_teardown_ms"] = (mib / speeds_of(form).simdjson + seconds_per_read) * 1e3;
}
BENCHMARK(BM_StrictValueTeardown)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The goals: the strict reader, with every rule it keeps, at 400 MiB/s or more on each form, at
// least half as fast as simdjson's parse and six times as fast as nlohmann's. The value it makes is
// destroyed inside the timed part, as a caller's would be. The other two readers are timed in the
// same iterations, between the strict reader's reads, so that the ratios compare runs under the same
// load of the machine rather than runs of other benchmarks.
constexpr double simdjson_ratio_goal = 0.5;
constexpr double nlohmann_ratio_goal = 6;
// nlohmann's parse takes several times as long as the others; one of them per this many strict reads.
constexpr int strict_reads_per_nlohmann_parse = 4;

void BM_StrictRead(benchmark::State& state)
{
    ampora::bench::use_program_allocator_policy();
    const auto form = CaptureForm(state.range(0));
    const std::string& text = capture_text(form);
    simdjson::dom::parser parser;
    double strict_seconds = 0;
    double simdjson_seconds = 0;
    double nlohmann_seconds = 0;
    for (auto _ : state) {
        double iteration_seconds = 0;
        for (int read = 0; read < strict_reads_per_nlohmann_parse; ++read) {
            iteration_seconds += ampora::bench::seconds_of([&] {
                auto value = ampora::json::read(text);
                if (!value)
                    state.SkipWithError(value.error().message.c_str());
                benchmark::DoNotOptimize(value);
            });
            simdjson_seconds += ampora::bench::seconds_of([&] {
                simdjson::dom::element root;
                if (parser.parse(text).get(root) != simdjson::SUCCESS)
                    state.SkipWithError("simdjson refused the capture");
                benchmark::DoNotOptimize(root);
            });
        }
        nlohmann_seconds += ampora::bench::seconds_of([&] {
            auto value = ampora::json::Value::parse(text);
            benchmark::DoNotOptimize(value);
        });
        // The benchmark's own time is the strict reader's alone.
        state.SetIterationTime(iteration_seconds);
        strict_seconds += iteration_seconds;
    }
    const double mib = double(text.size()) / (1 << 20);
    const double reads = double(state.iterations()) * strict_reads_per_nlohmann_parse;
    const double speed = reads * mib / strict_seconds;
    const double simdjson_ratio = simdjson_seconds / strict_seconds;
    const double nlohmann_ratio = nlohmann_seconds * strict_reads_per_nlohmann_parse / strict_seconds;
    const bool speed_met = speed >= strict_goal_mib_per_s;
    state.counters["MiB"] = mib;
    state.counters["strict_ms"] = strict_seconds / reads * 1e3;
    state.counters["MiB_per_s"] = speed;
    state.counters["goal_MiB_per_s"] = strict_goal_mib_per_s;
    state.counters["goal_met"] = speed_met ? 1 : 0;
    state.counters["simdjson_ratio"] = simdjson_ratio;
    state.counters["simdjson_ratio_goal"] = simdjson_ratio_goal;
    state.counters["nlohmann_ratio"] = nlohmann_ratio;
    state.counters["nlohmann_ratio_goal"] = nlohmann_ratio_goal;
    state.counters["goals_met"]
        = speed_met && simdjson_ratio >= simdjson_ratio_goal && nlohmann_ratio >= nlohmann_ratio_goal ? 1 : 0;
    state.counters["teardown_share"] = speeds_of(form).teardown_seconds * reads / strict_seconds;
}
BENCHMARK(BM_StrictRead)->ArgName("compact")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}

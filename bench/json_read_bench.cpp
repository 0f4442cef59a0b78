// The strict JSON reader on a 5 MB capture-shaped document, beside nlohmann's own parse of the
// same text into the same value type.
#include "platform/json/json.h"

#include <benchmark/benchmark.h>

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

void BM_StrictRead(benchmark::State& state)
{
    const std::string& text = capture_text(CaptureForm(state.range(0)));
    for (auto _ : state) {
        auto value = ampora::json::read(text);
        if (!value)
            state.SkipWithError(value.error().message.c_str());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["MiB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_StrictRead)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& text = capture_text(CaptureForm(state.range(0)));
    for (auto _ : state) {
        auto value = ampora::json::Value::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["MiB"] = double(text.size()) / (1 << 20);
}
BENCHMARK(BM_NlohmannParse)->ArgName("compact")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}

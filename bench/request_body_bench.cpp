// Reading a large upload's request body (a JSON array of byte values) into its arguments, with
// the memory it took at its peak.
#include "app/request_bodies.h"
#include "bench/process_memory.h"
#include "platform/shell/page_messages.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using ampora::bench::reset_peak;

// Builds the JSON text of an upload with one file of the given number of bytes, the same text on
// each run for a given size.
std::string upload_body(size_t bytes)
{
    std::string text = R"({"rows":[{"item":{"id":"disk-item-a","project":"p","kind":"source"},)"
                       R"("file":{"name":"a.bin","type":"","bytes":[)";
    uint32_t state = 1;
    for (size_t i = 0; i < bytes; ++i) {
        state = state * 1664525 + 1013904223;
        // Takes the top eight bits, so each number is 0 to 255; the first state, 1015568748, gives
        // 60.
        text += std::to_string(state >> 24);
        text += ',';
    }
    // Drops the last comma, which JSON does not allow; with no bytes the last character is the
    // opening bracket and must stay.
    if (bytes > 0)
        text.pop_back();
    return text + "]}}]}";
}

void BM_ReadUploadBody(benchmark::State& state)
{
    // The argument counts MiB of file bytes; the text is longer, at up to four characters a byte.
    const std::string body = upload_body(size_t(state.range(0)) << 20);
    const auto rule = quillon_lib::request_body("library_store_records");
    const ampora::json::ReadOptions options { .byte_arrays = rule.byte_arrays };
    long peak_kib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The read consumes its input, so each iteration needs a fresh copy, made untimed and
        // before the memory baseline is taken.
        std::string copy = body;
        reset_peak();
        long resident_kib = ampora::bench::status_kib("VmRSS:");
        state.ResumeTiming();
        auto read = ampora::shell::read_invoke_body({}, std::move(copy), options);
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        // Keeps the highest peak of all iterations.
        peak_kib = std::max(peak_kib, ampora::bench::peak_above_kib(resident_kib));
        if (!read)
            state.SkipWithError(read.error().message.c_str());
        state.ResumeTiming();
    }
    // Throughput counts JSON text, not file bytes.
    state.SetBytesProcessed(int64_t(state.iterations() * body.size()));
    const double peak = double(peak_kib) * 1024;
    // Memory taken beyond the body text already held, per byte of that text.
    state.counters["body_MiB"] = double(body.size()) / (1 << 20);
    state.counters["peak_MiB"] = peak / (1 << 20);
    state.counters["peak_per_body_byte"] = peak / double(body.size());
}

}

BENCHMARK(BM_ReadUploadBody)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// library_original for a 50 MiB file over the loopback transport: time for the whole round trip
// and the process's peak resident memory during one call (server and client share the process).
#include "bench/loopback.h"
#include "bench/process_memory.h"
#include "library/library_state.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr size_t original_size = 50 * 1024 * 1024;

using ampora::bench::reset_peak;
using ampora::bench::status_kib;

struct OriginalLibrary {
    quillon_lib::library::testing::TempFolder temp;
    ampora::bench::Transport transport;
    std::string id;

    OriginalLibrary()
    {
        fs::path sources = temp.path() / "Library/Alpha/Sources";
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            fs::create_directories(temp.path() / "Library/Alpha" / sub);
        std::string bytes(original_size, '\0');
        std::mt19937 random(7);
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(sources / "grid-model.pdf", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        transport.app->set_folders({ temp.path(), temp.path() / "cache" });
        transport.app->state().manage(std::make_shared<quillon_lib::library::LibraryState>());
        transport.serve();
        ampora::bench::Client client(transport);
        auto snapshot = *ampora::json::read(client.invoke("library_info", "{}"));
        for (auto it = snapshot["paths"].begin(); it != snapshot["paths"].end(); ++it)
            id = it.key();
    }
};

OriginalLibrary& original_library()
{
    static OriginalLibrary library;
    return library;
}

void BM_Original50MiBOverLoopback(benchmark::State& state)
{
    OriginalLibrary& library = original_library();
    ampora::bench::Client client(library.transport);
    std::string body = R"({"id":")" + library.id + R"("})";
    long peak_above_start = 0;
    size_t reply_size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        long before = status_kib("VmRSS:");
        state.ResumeTiming();
        std::string reply = client.invoke("library_original", body);
        state.PauseTiming();
        peak_above_start = std::max(peak_above_start, ampora::bench::peak_above_kib(before));
        reply_size = reply.size();
        if (!reply.starts_with(R"({"name":"grid-model.pdf")"))
            state.SkipWithError(reply.substr(0, 200).c_str());
        state.ResumeTiming();
    }
    state.counters["reply_MiB"] = static_cast<double>(reply_size) / (1024 * 1024);
    state.counters["peak_MiB_above_start"] = static_cast<double>(peak_above_start) / 1024;
}
BENCHMARK(BM_Original50MiBOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same reply built in this thread without the transport: the read and the JSON text.
void BM_Original50MiBReplyText(benchmark::State& state)
{
    OriginalLibrary& library = original_library();
    quillon_lib::library::store::Library reader(library.temp.path() / "Library");
    long peak_above_start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        long before = status_kib("VmRSS:");
        state.ResumeTiming();
        auto original = reader.original(library.id);
        if (!original) {
            state.SkipWithError(original.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(original->json_text().size());
        state.PauseTiming();
        peak_above_start = std::max(peak_above_start, ampora::bench::peak_above_kib(before));
        state.ResumeTiming();
    }
    state.counters["peak_MiB_above_start"] = static_cast<double>(peak_above_start) / 1024;
}
BENCHMARK(BM_Original50MiBReplyText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}

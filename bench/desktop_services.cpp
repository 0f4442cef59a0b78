// Desktop services: text recognition of one page, the reading order, the picture check and the
// signature check of an update package.
#include "app/ocr.h"
#include "platform/runtime/block_on.h"
#include "platform/shell/update/minisign.h"
#include "tests/fakes/minisign_keys.h"
#include "tests/fakes/rendered_page.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace quillon_lib::ocr;

void BM_RecognizePage(benchmark::State& state)
{
    std::string page = ampora::fakes::render_page(
        { { "+60+120", "Norwegian gas storage rose" }, { "+60+300", "Day-ahead prices fell sharply" },
            { "+60+520", "Interconnector flows reversed at noon" } },
        "1275x1650");
    // Recognition needs the height this check returns. Taking it once, before the loop, leaves
    // only recognition in the timing.
    auto height = native::validate_png(page);
    for (auto _ : state) {
        auto lines = native::recognize(page, *height, Settings {});
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_RecognizePage)->Unit(benchmark::kMillisecond)->Iterations(5);

// Nearly all of a blank page's time is the engine's start with its language data, paid per call.
void BM_RecognizeBlankPage(benchmark::State& state)
{
    // The page has the size used in BM_RecognizePage, so the difference between the two times is
    // what the text costs.
    std::string page = ampora::fakes::render_page({}, "1275x1650");
    auto height = native::validate_png(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(native::recognize(page, *height, Settings {}));
}
BENCHMARK(BM_RecognizeBlankPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadingOrder(benchmark::State& state)
{
    // A fixed seed gives every run the same lines, so timings of different runs can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0, 1);
    std::vector<OcrLine> lines(static_cast<size_t>(state.range(0)));
    for (auto& line : lines)
        line = OcrLine { "line", { place(random), place(random), 0.1, 0.01 } };
    for (auto _ : state) {
        // The ordering works on the vector it is given, so each pass needs a fresh copy, or later
        // passes would start from lines already ordered. The copying is part of the measured time.
        auto copy = lines;
        native::reading_order(copy, 2000);
        benchmark::DoNotOptimize(copy);
    }
}
// The second size is 20 times the first: time growing with the square of the count would show as
// about 400 times.
BENCHMARK(BM_ReadingOrder)->Arg(100)->Arg(2000);

void BM_ValidatePng(benchmark::State& state)
{
    // The explicit length keeps the zero bytes. Built from the pointer alone, the string would end
    // at the first of them, after eight bytes.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x0f\xa0\0\0\x07\xd0", 24);
    std::string page = header + std::string(4 * 1024 * 1024, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(native::validate_png(page));
}
BENCHMARK(BM_ValidatePng);

void BM_VerifyPackage(benchmark::State& state)
{
    // Making the key, signing and parsing both texts happen once, ahead of the loop, so that only
    // the verification is timed.
    auto key = ampora::fakes::TestKey::make();
    std::string package(static_cast<size_t>(state.range(0)), 'x');
    auto public_key = *ampora::update::minisign::read_public_key(key.public_file());
    auto signature = *ampora::update::minisign::read_signature(key.sign(package, "version:0.3.0"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ampora::update::minisign::verify(public_key, signature, package));
    // One pass covers the whole package, so the reported rate is package bytes verified per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VerifyPackage)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}

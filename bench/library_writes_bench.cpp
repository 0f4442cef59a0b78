// Item batches: one hundred notes with the same title into a new project (staging, numbered
// names, the journal commit and the snapshot after it), and reading a 1 MiB upload from the
// page's JSON array of bytes.
#include "library/store/library.h"
#include "tests/support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using ampora::json::Value;
using quillon_lib::library::store::Library;
using quillon_lib::library::store::Row;

std::vector<Row> notes(const std::string& project, int count)
{
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Value item = { { "id", "disk-item-note-" + std::to_string(i) }, { "title", "Note" }, { "project", project },
            { "body", "# Note\n\nFindings.\n" }, { "kind", "deliverable" }, { "sources", Value::array() } };
        rows.push_back(Row { std::move(item), std::nullopt, std::nullopt, std::nullopt });
    }
    return rows;
}

}

static void BatchOfOneHundredSameTitledNotes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<quillon_lib::library::testing::TempFolder> temp(std::in_place);
        Library library(temp->path() / "Library");
        auto created = library.create("Bench", "blue");
        if (!created)
            throw std::runtime_error(created.error().message);
        auto rows = notes(created->projects.at(0).id, 100);
        state.ResumeTiming();
        auto stored = library.store_scanned_rows(rows, *created);
        if (!stored)
            throw std::runtime_error(stored.error().message);
        state.PauseTiming();
        temp.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BatchOfOneHundredSameTitledNotes)->Unit(benchmark::kMillisecond);

static void ReadOneMebibyteUploadRow(benchmark::State& state)
{
    Value bytes = Value::array();
    for (int i = 0; i < 1 << 20; ++i)
        bytes.push_back(i % 256);
    Value file = Value::object();
    file["name"] = "scan.pdf";
    file["type"] = "application/pdf";
    file["bytes"] = std::move(bytes);
    Value row = Value::object();
    row["item"] = Value::object();
    row["file"] = std::move(file);
    Value rows = Value::array({ std::move(row) });
    if (!quillon_lib::library::store::read_rows(rows))
        throw std::runtime_error("the upload row does not read");
    for (auto _ : state) {
        auto read = quillon_lib::library::store::read_rows(rows);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(ReadOneMebibyteUploadRow)->Unit(benchmark::kMillisecond);

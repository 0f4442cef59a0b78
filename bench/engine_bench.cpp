// Cost of one workspace query over the sample workspace plus 50,000 generated local items:
// decoding the request, filtering, grouping and writing the reply, as query_workspace does.
#include "engine/query.h"
#include "engine/record_reader.h"
#include "engine/record_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace json = ampora::json;
using namespace quillon_engine;

namespace {

// Builds a fixed set of workspace items, wraps it in a request and times the engine on it in two
// ways. query_workspace repeats the whole path from JSON arguments to reply text under the
// library's own clock, while query_only decodes once and times just the query call by hand. The
// registrations at the end choose the grouping, the nested grouping and the search text. A request
// that fails to decode ends its benchmark with the decoder's message.
constexpr size_t item_count = 50'000;

// A deterministic workspace: 250 projects of 200 items each, half sources, with bodies that mix
// plain English and, for one item in eight, non-ASCII text.
json::Value generated_items()
{
    const char* formats[] = { "PDF", "XLSX", "CSV", "DOCX" };
    const char* statuses[] = { "Ready", "Processing", "Queued", "Failed" };
    const char* labels[] = { "Field survey", "Load profile", "Tariff schedule", "Asset register", "Timetable", "" };
    const char* bodies[] = {
        "Hourly demand on the industrial feeders over three winters, with the peak days flagged.",
        "Day-ahead prices and cross-border flows for the northern bidding zones in January.",
        "Gas storage fill by site, with withdrawal rates during the cold spell in February.",
        "Survey of rooftop solar output against the forecast for the pilot district.",
        "Énergie éolienne en mer : production horaire et écrêtement sur le réseau côtier.",
        "Offshore wind curtailment notes for the coastal grid, with the operator's reasons.",
        "Heat pump uptake by district and its effect on the winter evening peak.",
        "Straßenbahn depot charging schedule and the capacity reserved at the substation.",
    };
    json::Value items = json::Value::array();
    for (size_t i = 0; i < item_count; ++i) {
        // Integer division puts items 0 to 199 in project-0 and the last item, 49,999, in
        // project-249.
        std::string project = "project-" + std::to_string(i / 200);
        json::Value item {
            { "id", "item-" + std::to_string(i) },
            { "project", project },
            { "title", "Document " + std::to_string(i) + (i % 2 == 0 ? ".pdf" : "") },
            { "body", bodies[i % 8] },
        };
        // Each run of four items holds two sources, one chat and one deliverable, which makes
        // 25,000 sources and 12,500 of each other kind.
        switch (i % 4) {
        case 0:
        case 1: {
            item["kind"] = "source";
            item["format"] = formats[(i / 4) % 4];
            item["status"] = statuses[(i / 2) % 4];
            item["origin"] = "Uploaded";
            item["extent"] = std::to_string(i % 40 + 1) + " pages";
            const char* label = labels[(i / 3) % 6];
            // An empty label gives a null classification instead of an object with a blank label.
            item["classification"] = *label
                ? json::Value { { "group", "Data" }, { "label", label }, { "origin", "model" } }
                : json::Value(nullptr);
            break;
        }
        case 2:
            item["kind"] = "chat";
            break;
        default:
            item["kind"] = "deliverable";
            item["format"] = "Brief";
            // Here i % 4 is 3, so the subtractions can't go below zero and both ids name the two
            // sources of the same run of four: item 7 lists item-4 and item-5. They also share its
            // project, since 200 is a multiple of 4.
            item["sources"] = json::Value { "item-" + std::to_string(i - 3), "item-" + std::to_string(i - 2) };
        }
        items.push_back(std::move(item));
    }
    return items;
}

json::Value request(std::string_view group, std::string_view nest, std::string_view search)
{
    // Generated once per process and copied into each request, so later benchmarks skip the
    // generation.
    static const json::Value items = generated_items();
    json::Value edits = json::Value::object();
    // Edits 500 items, two in each project. Multiples of 100 are also multiples of 4, so each
    // edited item is a source.
    for (size_t i = 0; i < item_count; i += 100)
        edits["item-" + std::to_string(i)] = json::Value { { "favourite", true }, { "status", "Ready" } };
    return {
        { "localItems", items },
        { "group", group },
        { "nest", nest.empty() ? json::Value(nullptr) : json::Value(nest) },
        { "search", search },
        { "project", "" },
        { "kind", "" },
        { "status", "" },
        { "favourites", false },
        { "edits", std::move(edits) },
    };
}

// The whole command body: decode, query, write the reply text.
void query_workspace(benchmark::State& state, std::string_view group, std::string_view nest, std::string_view search)
{
    // Built outside the loop, so copying the items isn't timed. Decoding leaves these arguments in
    // place for the next iteration.
    json::Value arguments = request(group, nest, search);
    size_t ids = 0;
    for (auto _ : state) {
        auto decoded = read_query(arguments);
        if (!decoded) {
            // Marking the error doesn't leave the loop by itself, so the return has to follow.
            state.SkipWithError(decoded.error().message.c_str());
            return;
        }
        auto groups = query(std::move(*decoded));
        // Reset on each pass so that the counter reports the ids in one reply, not a sum that
        // grows with the number of iterations.
        ids = 0;
        for (auto& group_node : groups) {
            for (auto& branch : group_node.branches)
                ids += branch.ids.size();
        }
        std::string reply = json::write(write_groups(groups));
        benchmark::DoNotOptimize(reply);
    }
    state.counters["ids"] = static_cast<double>(ids);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (item_count + 40)));
}

// The query alone, on a copy of a request decoded beforehand; only the query call is timed.
void query_only(benchmark::State& state, std::string_view group, std::string_view nest, std::string_view search)
{
    auto decoded = read_query(request(group, nest, search));
    if (!decoded) {
        state.SkipWithError(decoded.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        // The query consumes its request, so each iteration needs a fresh copy, made before the
        // clock starts.
        Query copy = *decoded;
        auto start = std::chrono::steady_clock::now();
        auto groups = query(std::move(copy));
        // The clock is read before the groups are destroyed, so freeing them isn't counted. This
        // reported time is used only because the registrations ask for UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (item_count + 40)));
}

}

BENCHMARK_CAPTURE(query_workspace, by_project, "project", "", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(query_workspace, by_project_nested_by_kind_searched, "project", "kind", "  Survey ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(query_workspace, by_category_nested_by_status_searched, "category", "status", "wind")
    ->Unit(benchmark::kMillisecond);
// The generated bodies hold this word only in lower case, as "éolienne", so matching them takes
// case folding beyond ASCII.
BENCHMARK_CAPTURE(query_workspace, by_status_searched_non_ascii, "status", "kind", "ÉOLIENNE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(query_only, by_project_nested_by_kind_searched, "project", "kind", "  Survey ")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(query_only, by_status_searched_non_ascii, "status", "kind", "ÉOLIENNE")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// No generated title or body contains this text, so the run mostly shows the cost of searching
// without building large groups.
BENCHMARK_CAPTURE(query_only, by_category_no_match, "category", "", "no such words")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

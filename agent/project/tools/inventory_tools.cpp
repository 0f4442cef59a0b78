// "find_infrastructure_assets" and "propose_infrastructure_asset": the inventory's search and
// proposal for the turn's project, given the person's source switches.
#include "agent/project/tools/tool_table.h"

#include "energy/catalogue/infrastructure/jobs.h"
#include "energy/catalogue/infrastructure/tools.h"
#include "platform/json/record_reader.h"
#include "platform/text/text_fold.h"

namespace quillon_lib::snapshot_tools {

namespace json = ampora::json;
namespace infrastructure = library::infrastructure;

namespace {

constexpr std::string_view review_place = "Snapshots \u2192 Infrastructure";

// The settings folder and the source switches read from it, before any argument is read.
boost::asio::awaitable<ampora::Result<infrastructure::SourceSwitches>> prepare(const Context& context)
{
    auto operations = command_operations(context);
    if (!operations)
        co_return ampora::fail(std::move(operations).error());
    auto sources = co_await (*operations)->enabled_sources(*context.app);
    if (!sources)
        co_return ampora::fail(std::move(sources).error());
    co_return infrastructure::switches_of(*sources);
}

const json::Value* member(const json::Value& arguments, std::string_view name)
{
    if (!arguments.is_object())
        return nullptr;
    auto found = arguments.find(std::string(name));
    return found == arguments.end() ? nullptr : &*found;
}

// A non-negative integer that fits 64 bits; anything else starts at the beginning.
uint64_t offset_of(const json::Value& arguments)
{
    const json::Value* offset = member(arguments, "offset");
    if (!offset)
        return 0;
    if (offset->is_number_unsigned())
        return offset->get<uint64_t>();
    if (offset->is_number_integer() && offset->get<int64_t>() >= 0)
        return static_cast<uint64_t>(offset->get<int64_t>());
    return 0;
}

boost::asio::awaitable<Outcome> find_assets(const Context& context, json::Value arguments)
{
    auto switches = co_await prepare(context);
    if (!switches)
        co_return ampora::fail(std::move(switches).error());
    auto query = string_argument(arguments, "query");
    if (!query)
        co_return ampora::fail(std::move(query).error());
    // Folded as the inventory folds its records' text, and named: the terms point into it, and a range-for
    // keeps only the list of them alive.
    const std::string folded = ampora::text::lower_case(*query);
    std::vector<std::string> terms;
    for (std::string_view term : ampora::text::split_white_space(folded)) {
        if (!term.empty())
            terms.emplace_back(term);
    }
    uint64_t offset = offset_of(arguments);
    ampora::shell::Application& app = *context.app;
    const std::string& project = context.project_id;
    auto job = [&app, &project, &switches, &terms, offset] {
        return infrastructure::call(app, project, *switches, terms, offset);
    };
    auto found = co_await blocking(std::move(job));
    if (!found)
        co_return ampora::fail(std::move(found).error());
    co_return json::sorted(*found);
}

ampora::Result<uint32_t> expected_revision(const json::Value& arguments)
{
    const json::Value* given = member(arguments, "expectedRevision");
    json::Value value = given ? *given : json::Value(nullptr);
    // A count made in this program rather than read from text may be held as a signed integer.
    if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() >= 0)
        value = value.get<uint64_t>();
    auto read = json::record::u32(value, { std::string("expectedRevision") });
    if (!read)
        return ampora::fail("Invalid expectedRevision: " + read.error().message);
    return *read;
}

boost::asio::awaitable<Outcome> propose_asset(const Context& context, json::Value arguments)
{
    auto switches = co_await prepare(context);
    if (!switches)
        co_return ampora::fail(std::move(switches).error());
    const json::Value* given = member(arguments, "asset");
    auto asset = infrastructure::read_asset_value(given ? *given : json::Value(nullptr));
    if (!asset)
        co_return ampora::fail("Invalid asset: " + asset.error().message);
    if (auto allowed = infrastructure::check_source(asset->id, *switches); !allowed)
        co_return ampora::fail(std::move(allowed).error());
    auto expected = expected_revision(arguments);
    if (!expected)
        co_return ampora::fail(std::move(expected).error());
    auto reason = string_argument(arguments, "reason");
    if (!reason)
        co_return ampora::fail(std::move(reason).error());
    ampora::shell::Application& app = *context.app;
    auto job = [&app, &context, &asset, &expected, &reason] {
        return infrastructure::call(app, context.project_id, *asset, *expected, *reason, context.session_id);
    };
    auto proposal = co_await blocking(std::move(job));
    if (!proposal)
        co_return ampora::fail(std::move(proposal).error());
    // Sending to the pages cannot fail, so a stored proposal is always answered as stored.
    app.emit("energy-infrastructure-changed", json::Value(nullptr));
    co_return json::Value { { "proposalId", *proposal }, { "review", std::string(review_place) },
        { "status", "pending" } };
}

}

std::vector<Entry> inventory_entries()
{
    std::vector<Entry> out;
    for (auto& tool : infrastructure::tools()) {
        Tool run = tool.name == "find_infrastructure_assets" ? Tool(find_assets) : Tool(propose_asset);
        out.push_back({ { std::move(tool.name), std::move(tool.description), std::move(tool.input_schema) }, run });
    }
    return out;
}

}

// The pieces every energy tool is made of: its table entry, the argument rule they share and the
// blocking jobs they wait for. Only the tool files and the dispatch include this.
#pragma once

#include "agent/project/tools/context.h"
#include "agent/project/tools/operations.h"
#include "platform/runtime/runtime.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::snapshot_tools {

using Outcome = ampora::Result<ampora::shell::Answer>;
using Tool = std::function<boost::asio::awaitable<Outcome>(const Context&, ampora::json::Value)>;

struct Entry {
    pellam_agent::run::ToolSpec spec;
    Tool run;
};

// The five snapshot tools, in their listed order.
[[nodiscard]] std::vector<Entry> snapshot_entries();
// "read_hourly_readings".
[[nodiscard]] Entry hourly_entry();
boost::asio::awaitable<Outcome> hourly_readings(const Context& context, ampora::json::Value arguments);
// "find_infrastructure_assets", then "propose_infrastructure_asset", with the inventory's specs.
[[nodiscard]] std::vector<Entry> inventory_entries();

// The member `name` of the arguments when it is a string, else "Expected <name>".
[[nodiscard]] ampora::Result<std::string> string_argument(const ampora::json::Value& arguments, std::string_view name);

// The registered command operations, or a sentence when the program registered none.
[[nodiscard]] ampora::Result<const CommandOperations*> command_operations(const Context& context);

// Runs `job` on the blocking pool; a job that cannot complete gives its failure's text.
template<typename Job>
boost::asio::awaitable<std::invoke_result_t<Job&>> blocking(Job job)
{
    std::optional<std::invoke_result_t<Job&>> result;
    try {
        result.emplace(co_await ampora::runtime::run_blocking(std::move(job)));
    } catch (const std::exception& failure) {
        result.emplace(ampora::fail(failure.what()));
    } catch (...) {
        result.emplace(ampora::fail("The library job stopped before it finished."));
    }
    co_return std::move(*result);
}

}

// Dispatch of a tool call by its exact name. The energy tools join the table as they are built;
// until then every name is unknown and a turn offers no tools.
#include "agent/project/tools/context.h"

#include <functional>
#include <utility>

namespace quillon_lib::snapshot_tools {

namespace {

using Outcome = ampora::Result<ampora::json::Value>;
using Tool = std::function<boost::asio::awaitable<Outcome>(const Context&, ampora::json::Value)>;

struct Entry {
    pellam_agent::run::ToolSpec spec;
    Tool run;
};

const std::vector<Entry>& table()
{
    static const std::vector<Entry> tools;
    return tools;
}

}

boost::asio::awaitable<Outcome> Context::call(std::string_view name, ampora::json::Value arguments) const
{
    // Byte for byte: a known name in another letter case is unknown too.
    for (const auto& entry : table()) {
        if (entry.spec.name == name)
            co_return co_await entry.run(*this, std::move(arguments));
    }
    co_return ampora::fail(std::string(unknown_tool));
}

std::vector<pellam_agent::run::ToolSpec> specs()
{
    std::vector<pellam_agent::run::ToolSpec> out;
    for (const auto& entry : table())
        out.push_back(entry.spec);
    return out;
}

}

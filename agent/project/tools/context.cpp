// Dispatch of a tool call by its exact name over the eight energy tools, in their listed order.
#include "agent/project/tools/context.h"

#include "agent/project/tools/tool_table.h"

#include <utility>

namespace quillon_lib::snapshot_tools {

namespace {

constexpr std::string_view not_available = "The energy tools are not available in this program.";

const std::vector<Entry>& table()
{
    static const std::vector<Entry> tools = [] {
        std::vector<Entry> out = snapshot_entries();
        out.push_back(hourly_entry());
        for (auto& entry : inventory_entries())
            out.push_back(std::move(entry));
        return out;
    }();
    return tools;
}

// Byte for byte: a known name in another letter case is unknown too.
const Entry* find_entry(std::string_view name)
{
    for (const auto& entry : table()) {
        if (entry.spec.name == name)
            return &entry;
    }
    return nullptr;
}

}

ampora::Result<std::string> string_argument(const ampora::json::Value& arguments, std::string_view name)
{
    if (arguments.is_object()) {
        auto found = arguments.find(std::string(name));
        if (found != arguments.end() && found->is_string())
            return found->get<std::string>();
    }
    return ampora::fail("Expected " + std::string(name));
}

ampora::Result<const CommandOperations*> command_operations(const Context& context)
{
    auto operations = context.app->find_state<CommandOperations>();
    if (!operations)
        return ampora::fail(std::string(not_available));
    // Registered once at start and kept for the program's life.
    return operations.get();
}

std::optional<std::string_view> Context::failure_at_once(std::string_view name) const
{
    if (!find_entry(name))
        return unknown_tool;
    if (!app)
        return not_available;
    return std::nullopt;
}

boost::asio::awaitable<Outcome> Context::call(std::string_view name, ampora::json::Value arguments) const
{
    if (auto failure = failure_at_once(name))
        co_return ampora::fail(std::string(*failure));
    co_return co_await find_entry(name)->run(*this, std::move(arguments));
}

std::vector<pellam_agent::run::ToolSpec> specs()
{
    std::vector<pellam_agent::run::ToolSpec> out;
    for (const auto& entry : table())
        out.push_back(entry.spec);
    return out;
}

}

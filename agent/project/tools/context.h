// The tool context of one project turn, its tool list and the dispatch of a tool call by name.
#pragma once

#include "agent/programs/turn_spec.h"
#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/answer.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::shell {
class Application;
}

namespace quillon_lib::snapshot_tools {

// Copied into every connection and every request of the turn's endpoint.
struct Context {
    ampora::shell::Application* app = nullptr;
    std::string project_id;
    std::string session_id;
    // Also the agent host's run id.
    std::string turn_id;

    // Runs the tool named exactly `name` and gives its result, or its error sentence. A long result
    // comes as the JSON text its tool wrote.
    boost::asio::awaitable<ampora::Result<ampora::shell::Answer>> call(
        std::string_view name, ampora::json::Value arguments) const;
    // The sentence a call by that name fails with before anything runs: no tool has the name, or this program
    // has nothing to run it with. None when the tool itself must run.
    [[nodiscard]] std::optional<std::string_view> failure_at_once(std::string_view name) const;
};

// The eight tools a turn whose project holds energy captures offers its agent program, in order.
[[nodiscard]] std::vector<pellam_agent::run::ToolSpec> specs();

inline constexpr std::string_view unknown_tool = "Unknown snapshot tool";

}

// One request of a turn's tool endpoint: the checks on its head, its body, and its answer.
#pragma once

#include "agent/project/tools/context.h"
#include "platform/shell/http_listener.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

namespace pellam_agent {
class AgentHost;
}

namespace quillon_lib::snapshot_tools {

using ampora::shell::http_listener::Exchange;

// What the endpoint answers a request with; every answer has the content type "application/json".
struct Response {
    unsigned status = 200;
    // JSON text, or empty for no body.
    std::string body;
};

// A response with that status and the compact JSON text of `body`, or no body at all.
[[nodiscard]] Response response(unsigned status, const std::optional<ampora::json::Value>& body = std::nullopt);
// The same with the JSON text already written; empty for no body.
[[nodiscard]] Response response(unsigned status, std::string json_text);

// Always an answer: a refusal with an empty body, 202 for a message that needs none, or 200
// with the JSON-RPC answer. `host` is the exact "127.0.0.1:<port>" a request must name.
boost::asio::awaitable<Response> serve(Exchange& exchange, const Context& context, const std::string& host,
    const std::shared_ptr<pellam_agent::AgentHost>& agent, uint64_t body_limit);

}

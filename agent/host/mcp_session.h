// The tool endpoint's handle on one run, and the two JSON-RPC answer objects it sends.
#pragma once

#include "agent/host/run.h"

#include <memory>
#include <optional>

namespace pellam_agent::mcp {

class McpSession {
public:
    explicit McpSession(std::shared_ptr<run::Run> run)
        : m_run(std::move(run))
    {
    }
    const std::shared_ptr<run::Run>& run() const { return m_run; }

    // Records a call of one of the application's own tools as a "step" of the run.
    void record_call(std::string call_id, std::string tool_name, ampora::json::Value input,
        run::Run::LogLine line = run::Run::LogLine::Written);

    // The answer to one JSON-RPC message other than a tool call, or none for a notification,
    // a response or anything that is not a request. Only a batch gets an answer without an id.
    [[nodiscard]] std::optional<ampora::json::Value> handle(const ampora::json::Value& message) const;

private:
    std::shared_ptr<run::Run> m_run;
};

// The protocol versions an "initialize" may choose, newest first; an unknown one gets the newest.
inline constexpr std::string_view protocol_versions[] = { "2025-11-25", "2025-06-18", "2025-03-26" };

// {"id", "jsonrpc": "2.0", "result"}, keys in that order.
[[nodiscard]] ampora::json::Value result(const ampora::json::Value& id, ampora::json::Value result);
// {"error": {"code", "message"}, "id", "jsonrpc": "2.0"}, keys in that order.
[[nodiscard]] ampora::json::Value error(const ampora::json::Value& id, int64_t code, std::string_view message);

}

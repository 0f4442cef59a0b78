// The step record of an application tool call and the JSON-RPC answers.
#include "agent/host/mcp_session.h"

namespace pellam_agent::mcp {

void McpSession::record_call(std::string call_id, std::string tool_name, ampora::json::Value input)
{
    m_run->push(run::event::Step { std::move(call_id), std::move(tool_name), std::move(input) });
}

ampora::json::Value result(const ampora::json::Value& id, ampora::json::Value result)
{
    ampora::json::Value out = ampora::json::Value::object();
    out["id"] = id;
    out["jsonrpc"] = "2.0";
    out["result"] = std::move(result);
    return out;
}

ampora::json::Value error(const ampora::json::Value& id, int64_t code, std::string_view message)
{
    ampora::json::Value failure = ampora::json::Value::object();
    failure["code"] = code;
    failure["message"] = message;
    ampora::json::Value out = ampora::json::Value::object();
    out["error"] = std::move(failure);
    out["id"] = id;
    out["jsonrpc"] = "2.0";
    return out;
}

}

// The step record of an application tool call and the JSON-RPC answers.
#include "agent/host/mcp_session.h"

namespace pellam_agent::mcp {

void McpSession::record_call(
    std::string call_id, std::string tool_name, ampora::json::Value input, run::Run::LogLine line)
{
    m_run->push(run::event::Step { std::move(call_id), std::move(tool_name), std::move(input) }, line);
}

std::optional<ampora::json::Value> McpSession::handle(const ampora::json::Value& message) const
{
    using ampora::json::Value;
    if (message.is_array())
        return error(nullptr, -32600, "Batches are not supported.");
    if (!message.is_object())
        return std::nullopt;
    auto id = message.find("id");
    auto method = message.find("method");
    if (id == message.end() || id->is_null() || method == message.end() || !method->is_string())
        return std::nullopt;
    const std::string& name = method->get_ref<const std::string&>();
    if (name == "ping")
        return result(*id, Value::object());
    if (name == "initialize") {
        std::string_view version = protocol_versions[0];
        if (auto params = message.find("params"); params != message.end() && params->is_object()) {
            auto asked = params->find("protocolVersion");
            if (asked != params->end() && asked->is_string()) {
                for (auto known : protocol_versions) {
                    if (asked->get_ref<const std::string&>() == known)
                        version = known;
                }
            }
        }
        Value tools = Value::object();
        tools["listChanged"] = false;
        Value capabilities = Value::object();
        capabilities["tools"] = std::move(tools);
        Value server = Value::object();
        server["name"] = "pellam";
        server["title"] = "Pellam";
        server["version"] = "0.1.0";
        Value answer = Value::object();
        answer["capabilities"] = std::move(capabilities);
        answer["instructions"] = "Tools of the application that started this turn.";
        answer["protocolVersion"] = version;
        answer["serverInfo"] = std::move(server);
        return result(*id, std::move(answer));
    }
    if (name == "tools/list") {
        Value tools = Value::array();
        for (const auto& spec : m_run->tool_specs()) {
            Value tool = Value::object();
            tool["description"] = spec.description;
            tool["inputSchema"] = spec.schema;
            tool["name"] = spec.name;
            tools.push_back(std::move(tool));
        }
        Value answer = Value::object();
        answer["tools"] = std::move(tools);
        return result(*id, std::move(answer));
    }
    return error(*id, -32601, "Method not found.");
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

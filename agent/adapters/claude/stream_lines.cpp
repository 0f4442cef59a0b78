// Claude Code's input lines.
#include "agent/adapters/claude/stream_lines.h"

namespace pellam_agent::claude {

namespace json = ampora::json;

namespace {

std::string control_request(std::string_view subtype, std::string_view id)
{
    return json::write_sorted(
        { { "request", { { "subtype", subtype } } }, { "request_id", id }, { "type", "control_request" } });
}

std::string control_response(json::Value response)
{
    return json::write_sorted({ { "response", std::move(response) }, { "type", "control_response" } });
}

}

std::vector<std::string> opening_lines(std::string_view prompt, const std::vector<std::string>& images)
{
    return { control_request("initialize", "pellam-initialize"), user_message(prompt, images) };
}

std::string user_message(std::string_view text, const std::vector<std::string>& images)
{
    json::Value content = text;
    if (!images.empty()) {
        content = json::Value::array();
        content.push_back({ { "text", text }, { "type", "text" } });
        for (const auto& image : images) {
            content.push_back(
                { { "source", { { "data", image }, { "media_type", "image/png" }, { "type", "base64" } } },
                    { "type", "image" } });
        }
    }
    return json::write_sorted(
        { { "message", { { "content", std::move(content) }, { "role", "user" } } }, { "type", "user" } });
}

std::string interrupt_line() { return control_request("interrupt", "pellam-interrupt"); }

std::string permission_answer(
    std::string_view request_id, bool allow, const json::Value& input, std::string_view message)
{
    json::Value decision = allow ? json::Value { { "behavior", "allow" }, { "updatedInput", input } }
                                 : json::Value { { "behavior", "deny" }, { "message", message } };
    return control_response(
        { { "request_id", request_id }, { "response", std::move(decision) }, { "subtype", "success" } });
}

std::string unsupported_answer(std::string_view request_id)
{
    return control_response(
        { { "error", "Pellam does not handle this request." }, { "request_id", request_id }, { "subtype", "error" } });
}

}

// Loopback stand-ins of the model services the real agent programs call: the Messages API, streamed
// as server-sent events, for Claude Code, and the Responses API, streamed, for Codex. Each plays a
// script: a call whose conversation already holds n tool results gets the script's n-th reply, a
// tool call or a closing text (past the end, "Done."); a call that offers no tools (a program's
// own side question) gets a short text instead of a scripted tool call. The bodies of the calls that
// offer tools are kept.
#pragma once

#include "platform/json/json.h"
#include "tests/fakes/loopback_http.h"

#include <mutex>
#include <string>
#include <vector>

namespace ampora::fakes {

struct ModelReply {
    // Empty for a closing text.
    std::string tool;
    json::Value input = json::Value::object();
    std::string text;
    // The Responses API tool namespace the called tool is offered in, when it is not the default one.
    std::string tool_namespace = {};

    static ModelReply say(std::string text) { return { "", json::Value::object(), std::move(text) }; }
    static ModelReply call(std::string tool, json::Value input) { return { std::move(tool), std::move(input), "" }; }
    static ModelReply call_in(std::string tool_namespace, std::string tool, json::Value input)
    {
        return { std::move(tool), std::move(input), "", std::move(tool_namespace) };
    }
    // A Responses API call of a free-form tool, whose input is plain text.
    static ModelReply free_form(std::string tool, std::string input)
    {
        return { std::move(tool), json::Value(std::move(input)), "" };
    }
};

class ModelService {
public:
    enum class Api { Messages, Responses };

    explicit ModelService(Api api, std::vector<ModelReply> script = {})
        : m_api(api)
        , m_script(std::move(script))
    {
        m_http.respond_with([this](const LoopbackHttp::Seen& request) { return respond(request); });
    }

    // What the program is told: ANTHROPIC_BASE_URL, or a base ending in "/v1" for Codex.
    std::string base() const { return m_api == Api::Messages ? m_http.url("") : m_http.url("/v1"); }

    void script(std::vector<ModelReply> replies)
    {
        std::lock_guard lock(m_mutex);
        m_script = std::move(replies);
    }

    // A conversation whose user messages hold `marker` (a sub-agent's task, say) plays `replies`
    // instead of the main script.
    void script_for(std::string marker, std::vector<ModelReply> replies)
    {
        std::lock_guard lock(m_mutex);
        m_marked.emplace_back(std::move(marker), std::move(replies));
    }

    // The bodies of the calls that offered tools, in order.
    std::vector<json::Value> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // The headers of every call to the model.
    std::vector<std::map<std::string, std::string>> headers() const
    {
        std::vector<std::map<std::string, std::string>> made;
        for (const auto& seen : m_http.seen()) {
            if (seen.method == "POST")
                made.push_back(seen.headers);
        }
        return made;
    }

    // The text of every tool result the program sent back, in order of the last call.
    std::vector<std::string> tool_results() const
    {
        auto all = calls();
        std::vector<std::string> texts;
        if (all.empty())
            return texts;
        const auto& last = all.back();
        if (m_api == Api::Messages) {
            for (const auto& message : last.value("messages", json::Value::array())) {
                const auto& content = message.value("content", json::Value());
                if (!content.is_array())
                    continue;
                for (const auto& block : content) {
                    if (block.value("type", "") == "tool_result")
                        texts.push_back(flatten(block.value("content", json::Value())));
                }
            }
        } else {
            for (const auto& item : last.value("input", json::Value::array())) {
                if (item.value("type", "").ends_with("call_output"))
                    texts.push_back(flatten(item.value("output", json::Value())));
            }
        }
        return texts;
    }

private:
    static std::string flatten(const json::Value& content)
    {
        if (content.is_string())
            return content.get<std::string>();
        std::string text;
        if (content.is_array()) {
            for (const auto& part : content) {
                if (part.is_object() && part.contains("text") && part["text"].is_string())
                    text += part["text"].get<std::string>();
            }
        }
        return text.empty() ? json::write(content) : text;
    }

    size_t results_so_far(const json::Value& body) const
    {
        size_t count = 0;
        if (m_api == Api::Messages) {
            for (const auto& message : body.value("messages", json::Value::array())) {
                const auto& content = message.value("content", json::Value());
                if (!content.is_array())
                    continue;
                for (const auto& block : content)
                    count += block.value("type", "") == "tool_result" ? 1 : 0;
            }
        } else {
            for (const auto& item : body.value("input", json::Value::array()))
                count += item.value("type", "").ends_with("call_output") ? 1 : 0;
        }
        return count;
    }

    // Whether a user message of the conversation holds `marker`.
    static bool user_says(const json::Value& body, const std::string& marker)
    {
        for (const auto& item : body.value("input", json::Value::array())) {
            if (item.is_object() && item.value("type", "") == "message" && item.value("role", "") == "user"
                && json::write(item.value("content", json::Value())).find(marker) != std::string::npos)
                return true;
        }
        for (const auto& message : body.value("messages", json::Value::array())) {
            if (message.is_object() && message.value("role", "") == "user"
                && json::write(message.value("content", json::Value())).find(marker) != std::string::npos)
                return true;
        }
        return false;
    }

    // Tools come in the request's "tools", or for Codex as an input item of their own.
    static bool offers_tools(const json::Value& body)
    {
        if (body.contains("tools") && body["tools"].is_array() && !body["tools"].empty())
            return true;
        for (const auto& item : body.value("input", json::Value::array())) {
            if (item.is_object() && item.value("type", "") == "additional_tools")
                return true;
        }
        return false;
    }

    std::optional<LoopbackHttp::Answer> respond(const LoopbackHttp::Seen& request)
    {
        if (request.method != "POST")
            return std::nullopt;
        if (request.path.find("count_tokens") != std::string::npos)
            return LoopbackHttp::Answer { 200, R"({"input_tokens":10})" };
        auto body = json::Value::parse(request.body, nullptr, false);
        if (body.is_discarded())
            return LoopbackHttp::Answer { 400, R"({"error":{"message":"not JSON"}})", "Bad Request" };
        ModelReply reply = ModelReply::say("Done.");
        size_t index = results_so_far(body);
        {
            std::lock_guard lock(m_mutex);
            const std::vector<ModelReply>* played = &m_script;
            for (const auto& [marker, replies] : m_marked) {
                if (user_says(body, marker))
                    played = &replies;
            }
            if (index < played->size())
                reply = (*played)[index];
            if (offers_tools(body))
                m_calls.push_back(body);
            else if (!reply.tool.empty())
                reply = ModelReply::say("Noted.");
        }
        std::string model = body.value("model", "stand-in");
        LoopbackHttp::Answer answer { 200,
            m_api == Api::Messages ? messages_stream(reply, model, index) : responses_stream(reply, index) };
        answer.headers = { { "Content-Type", "text/event-stream" } };
        return answer;
    }

    static std::string event(const std::string& type, json::Value data)
    {
        data["type"] = type;
        return "event: " + type + "\ndata: " + json::write(data) + "\n\n";
    }

    static std::string messages_stream(const ModelReply& reply, const std::string& model, size_t index)
    {
        std::string id = "msg_" + std::to_string(index);
        std::string out = event("message_start",
            { { "message",
                { { "id", id }, { "type", "message" }, { "role", "assistant" }, { "model", model },
                    { "content", json::Value::array() }, { "stop_reason", nullptr }, { "stop_sequence", nullptr },
                    { "usage", { { "input_tokens", 5 }, { "output_tokens", 1 } } } } } });
        if (reply.tool.empty()) {
            out += event(
                "content_block_start", { { "index", 0 }, { "content_block", { { "type", "text" }, { "text", "" } } } });
            out += event("content_block_delta",
                { { "index", 0 }, { "delta", { { "type", "text_delta" }, { "text", reply.text } } } });
        } else {
            out += event("content_block_start",
                { { "index", 0 },
                    { "content_block",
                        { { "type", "tool_use" }, { "id", "toolu_" + std::to_string(index) }, { "name", reply.tool },
                            { "input", json::Value::object() } } } });
            out += event("content_block_delta",
                { { "index", 0 },
                    { "delta", { { "type", "input_json_delta" }, { "partial_json", json::write(reply.input) } } } });
        }
        out += event("content_block_stop", { { "index", 0 } });
        out += event("message_delta",
            { { "delta",
                  { { "stop_reason", reply.tool.empty() ? "end_turn" : "tool_use" }, { "stop_sequence", nullptr } } },
                { "usage", { { "output_tokens", 5 } } } });
        out += event("message_stop", json::Value::object());
        return out;
    }

    static std::string responses_stream(const ModelReply& reply, size_t index)
    {
        std::string id = "resp_" + std::to_string(index);
        std::string out = event("response.created", { { "response", { { "id", id } } } });
        if (reply.tool.empty()) {
            std::string item = "msg_" + std::to_string(index);
            out += event("response.output_item.added",
                { { "output_index", 0 },
                    { "item",
                        { { "type", "message" }, { "role", "assistant" }, { "id", item },
                            { "content", json::Value::array() } } } });
            out += event("response.output_text.delta",
                { { "delta", reply.text }, { "item_id", item }, { "output_index", 0 }, { "content_index", 0 } });
            out += event("response.output_item.done",
                { { "output_index", 0 },
                    { "item",
                        { { "type", "message" }, { "role", "assistant" }, { "id", item },
                            { "content", { { { "type", "output_text" }, { "text", reply.text } } } } } } });
        } else if (reply.input.is_string()) {
            out += event("response.output_item.done",
                { { "output_index", 0 },
                    { "item",
                        { { "type", "custom_tool_call" }, { "id", "ctc_" + std::to_string(index) },
                            { "call_id", "call_" + std::to_string(index) }, { "name", reply.tool },
                            { "input", reply.input } } } });
        } else {
            json::Value item { { "type", "function_call" }, { "id", "fc_" + std::to_string(index) },
                { "call_id", "call_" + std::to_string(index) }, { "name", reply.tool },
                { "arguments", json::write(reply.input) } };
            if (!reply.tool_namespace.empty())
                item["namespace"] = reply.tool_namespace;
            out += event("response.output_item.done", { { "output_index", 0 }, { "item", std::move(item) } });
        }
        out += event("response.completed",
            { { "response",
                { { "id", id },
                    { "usage",
                        { { "input_tokens", 5 }, { "input_tokens_details", nullptr }, { "output_tokens", 5 },
                            { "output_tokens_details", nullptr }, { "total_tokens", 10 } } } } } });
        return out;
    }

    Api m_api;
    mutable std::mutex m_mutex;
    std::vector<ModelReply> m_script;
    std::vector<std::pair<std::string, std::vector<ModelReply>>> m_marked;
    std::vector<json::Value> m_calls;
    LoopbackHttp m_http;
};

}

// The endpoint's request checks run in a fixed order on the head, so that a page in a browser
// (it always sends Origin), a rebound host name or a caller without the run's token learns
// nothing and never gets a body read; only then is the body read, within its time and size.
#include "agent/project/tools/serve.h"

#include "agent/host/agent_host.h"
#include "agent/host/mcp_session.h"
#include "platform/json/append.h"
#include "platform/uuid/uuid.h"

namespace quillon_lib::snapshot_tools {

namespace http = boost::beast::http;
using ampora::json::Value;

namespace {

constexpr std::string_view instructions
    = "Manage the local Ampora snapshot library. Use returned source IDs and observation dates when describing a "
      "capture.";

std::string_view view(boost::beast::string_view text) { return { text.data(), text.size() }; }

bool visible_ascii(std::string_view text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c > 0x7e)
            return false;
    }
    return true;
}

bool host_matches(const ampora::shell::http_listener::HttpRequest& request, const std::string& host)
{
    auto [first, last] = request.equal_range(http::field::host);
    if (first == last || std::next(first) != last)
        return false;
    return view(first->value()) == host;
}

std::string_view path_of(std::string_view target)
{
    std::string_view path = target.substr(0, target.find('?'));
    return path.empty() ? std::string_view("/") : path;
}

// "/mcp/<turn id>" exactly, compared in place.
bool names_turn(std::string_view path, std::string_view turn_id)
{
    constexpr std::string_view base = "/mcp/";
    return path.size() == base.size() + turn_id.size() && path.starts_with(base) && path.ends_with(turn_id);
}

// Everything after "Bearer " (this case only), or nothing for a missing or unusable header.
std::string_view bearer_of(const ampora::shell::http_listener::HttpRequest& request)
{
    auto field = request.find(http::field::authorization);
    if (field == request.end())
        return {};
    std::string_view value = view(field->value());
    if (!visible_ascii(value) || value.size() <= 6 || !value.starts_with("Bearer "))
        return {};
    return value.substr(7);
}

// The message's method when it is an object with a string one; compared in place, without a value made for it.
std::string_view method_of(const Value& message)
{
    if (!message.is_object())
        return {};
    auto method = message.find("method");
    if (method == message.end() || !method->is_string())
        return {};
    return method->get_ref<const std::string&>();
}

bool is_tool_call(const Value& message)
{
    if (method_of(message) != "tools/call")
        return false;
    auto id = message.find("id");
    return id != message.end() && !id->is_null();
}

// The JSON-RPC answer of a tool call, written as text: the tool's result is itself JSON text, carried
// as the text content, and for a long listing a value tree around it would only be written again. The
// message is the request's own, so its name and arguments are taken out of it rather than copied.
boost::asio::awaitable<std::string> call_tool(
    Value& message, const Context& context, pellam_agent::mcp::McpSession& session)
{
    std::string call_id = ampora::Uuid::v4().to_string();
    std::string name;
    Value arguments = nullptr;
    if (auto params = message.find("params"); params != message.end() && params->is_object()) {
        if (auto given = params->find("name"); given != params->end() && given->is_string())
            name = std::move(given->get_ref<std::string&>());
        if (auto given = params->find("arguments"); given != params->end())
            arguments = std::move(*given);
    }
    bool failed = true;
    std::string text;
    if (auto failure = context.failure_at_once(name)) {
        // Nothing runs, so the step takes the name and arguments, and its log line waits for its outcome's
        // line: the log gets both in one write.
        session.record_call(call_id, std::move(name), std::move(arguments), pellam_agent::run::Run::LogLine::Held);
        text = *failure;
    } else {
        // The step keeps a copy of the input; the tool takes the arguments themselves.
        session.record_call(call_id, name, arguments);
        auto outcome = co_await context.call(name, std::move(arguments));
        failed = !outcome;
        text = failed ? std::move(outcome.error().message) : std::move(*outcome).text();
    }

    // The members of mcp::result's answer, in its order, around the two values that vary.
    std::string answer;
    answer.reserve(text.size() + text.size() / 4 + 128);
    answer += R"({"id":)";
    ampora::json::append_value(answer, message.at("id"));
    answer += R"(,"jsonrpc":"2.0","result":{"content":[{"text":)";
    ampora::json::append_string(answer, text);
    answer += failed ? R"(,"type":"text"}],"isError":true}})" : R"(,"type":"text"}],"isError":false}})";
    // The run keeps only the text's start; it is handed over rather than copied whole.
    session.run()->push(pellam_agent::run::event::StepDone { std::move(call_id), failed, std::move(text) });
    co_return answer;
}

}

Response response(unsigned status, const std::optional<Value>& body)
{
    return response(status, body ? ampora::json::write(*body) : std::string());
}

Response response(unsigned status, std::string json_text) { return { status, std::move(json_text) }; }

boost::asio::awaitable<Response> serve(Exchange& exchange, const Context& context, const std::string& host,
    const std::shared_ptr<pellam_agent::AgentHost>& agent, uint64_t body_limit)
{
    const auto& request = exchange.request();
    if (request.find(http::field::origin) != request.end())
        co_return response(403);
    if (!host_matches(request, host))
        co_return response(403);
    if (!names_turn(path_of(view(request.target())), context.turn_id))
        co_return response(404);
    auto run = agent->mcp(context.turn_id, bearer_of(request));
    if (!run)
        co_return response(401);
    // The run's own token: this connection is the agent's and is kept when room is made for others.
    exchange.trust();
    if (request.method() != http::verb::post)
        co_return response(405);

    auto [read, body] = co_await exchange.read_body(body_limit);
    if (read == ampora::shell::BodyRead::TimedOut)
        co_return response(408);
    if (read != ampora::shell::BodyRead::Whole)
        co_return response(413);
    auto message = ampora::json::read(body);
    if (!message)
        co_return response(400);

    pellam_agent::mcp::McpSession session(std::move(run));
    if (is_tool_call(*message))
        co_return response(200, co_await call_tool(*message, context, session));
    auto answer = session.handle(*message);
    if (!answer)
        co_return response(202);
    // The session's own instructions are generic; the agent programs read these instead.
    bool initialize = method_of(*message) == "initialize";
    if (initialize && answer->contains("result"))
        (*answer)["result"]["instructions"] = instructions;
    co_return response(200, answer);
}

}

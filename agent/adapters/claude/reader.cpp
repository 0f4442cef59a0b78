// Claude Code's stream: system, stream events, complete assistant messages, tool results, results
// and control requests, each turned into the host's outcomes.
#include "agent/adapters/claude/reader.h"

#include "agent/adapters/claude/stream_lines.h"
#include "agent/permissions/tool_input.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <array>

namespace pellam_agent::claude {

namespace json = ampora::json;
using namespace run;

namespace {

constexpr std::string_view own_tools = "mcp__pellam__";
constexpr std::array<const char*, 9> summary_keys { "file_path", "path", "pattern", "command", "description", "url",
    "query", "notebook_path", "glob" };

std::optional<uint64_t> index_of(const json::Value& object)
{
    auto* value = member(object, "index");
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned())
        return value->get<uint64_t>();
    auto signed_value = value->get<int64_t>();
    if (signed_value < 0)
        return std::nullopt;
    return static_cast<uint64_t>(signed_value);
}

std::string block_id(const std::string& message, uint64_t index) { return message + ":" + std::to_string(index); }

json::Value described(const json::Value& input, std::optional<size_t> cut)
{
    json::Value out = json::Value::object();
    if (!input.is_object())
        return out;
    for (const char* key : summary_keys) {
        if (auto* value = member_text(input, key))
            out[key] = cut ? std::string(ampora::utf8::first_code_points(*value, *cut)) : *value;
    }
    return out;
}

void event(std::vector<Outcome>& out, EventKind kind, bool needs_decision = false)
{
    out.push_back(outcome::Event { std::move(kind), needs_decision });
}

}

json::Value step_summary(const json::Value& input) { return described(input, step_summary_length); }

json::Value approval_input(const json::Value& input) { return described(input, std::nullopt); }

std::vector<Outcome> ClaudeReader::read(std::string_view line)
{
    std::vector<Outcome> out;
    auto parsed = json::read(line);
    if (!parsed || !parsed->is_object())
        return out;
    const json::Value& value = *parsed;
    auto* type = member_text(value, "type");
    // Answered even for a sub-agent, so the program never waits for ever.
    if (type && *type == "control_request") {
        control_request(value, out);
        return out;
    }
    if (auto* parent = member(value, "parent_tool_use_id"); parent && !parent->is_null())
        return out;
    if (!type)
        return out;
    if (*type == "user") {
        tool_results(value, out);
    } else if (*type == "system") {
        auto* session = member_text(value, "session_id");
        if (auto* subtype = member_text(value, "subtype"); subtype && *subtype == "init" && session) {
            auto* model = member_text(value, "model");
            event(out, event::Started { *session, model ? std::optional(*model) : std::nullopt });
        }
    } else if (*type == "result") {
        auto* is_error = member(value, "is_error");
        auto* subtype = member_text(value, "subtype");
        auto* result = member_text(value, "result");
        auto* session = member_text(value, "session_id");
        bool ok = is_error && is_error->is_boolean() && !is_error->get<bool>() && subtype && *subtype == "success";
        event(out,
            event::Result { ok, subtype ? *subtype : std::string(), result ? std::optional(*result) : std::nullopt,
                session ? std::optional(*session) : std::nullopt });
    } else if (*type == "assistant") {
        assistant(value, out);
    } else if (*type == "stream_event") {
        stream_event(value, out);
    }
    return out;
}

std::optional<std::string> ClaudeReader::stream_message(const json::Value& line) const
{
    if (auto* id = member_text(line, "api_message_id"))
        return *id;
    return m_current_message;
}

void ClaudeReader::stream_event(const json::Value& line, std::vector<Outcome>& out)
{
    auto* stream = member(line, "event");
    auto* kind = stream ? member_text(*stream, "type") : nullptr;
    if (!kind)
        return;
    if (*kind == "message_start") {
        auto* message = member(*stream, "message");
        auto* id = message ? member_text(*message, "id") : nullptr;
        m_current_message = id ? std::optional(*id) : std::nullopt;
        return;
    }
    auto message = stream_message(line);
    auto index = index_of(*stream);
    if (*kind == "content_block_start") {
        if (message && index)
            m_block_starts[*message].push_back(*index);
        return;
    }
    auto* raw_index = member(*stream, "index");
    if (*kind != "content_block_delta" || !message || !raw_index || !raw_index->is_number_integer())
        return;
    auto* delta = member(*stream, "delta");
    auto* delta_type = delta ? member_text(*delta, "type") : nullptr;
    if (!delta_type)
        return;
    if (*delta_type == "thinking_delta") {
        if (auto* thinking = member_text(*delta, "thinking"); thinking && !thinking->empty() && index)
            event(out, event::ReasoningSummary { block_id(*message, *index), *thinking, true });
    } else if (*delta_type == "text_delta") {
        if (auto* piece = member_text(*delta, "text"))
            event(out, event::TextDelta { *message + ":" + raw_index->dump(), *piece });
    }
}

void ClaudeReader::assistant(const json::Value& line, std::vector<Outcome>& out)
{
    auto* message = member(line, "message");
    auto* id = message ? member_text(*message, "id") : nullptr;
    if (!id)
        return;
    auto* content = member(*message, "content");
    if (!content || !content->is_array())
        return;
    for (const auto& element : *content) {
        uint64_t n = m_block_counts[*id]++;
        const auto& starts = m_block_starts[*id];
        uint64_t index = n < starts.size() ? starts[n] : n;
        auto* type = member_text(element, "type");
        if (!type)
            continue;
        if (*type == "text") {
            if (auto* body = member_text(element, "text"))
                event(out, event::Text { block_id(*id, index), *body });
        } else if (*type == "thinking") {
            if (auto* thinking = member_text(element, "thinking"); thinking && !thinking->empty())
                event(out, event::ReasoningSummary { block_id(*id, index), *thinking, false });
        } else if (*type == "tool_use") {
            auto* use_id = member_text(element, "id");
            auto* name = member_text(element, "name");
            if (!use_id || !name || name->starts_with(own_tools))
                continue;
            m_open_tool_uses.insert(*use_id);
            auto* given = member(element, "input");
            json::Value input = given ? *given : json::Value();
            bool gated = needs_decision(*name, input);
            if (gated)
                m_undecided.push_back({ *use_id, *name, input });
            event(out, event::Step { *use_id, *name, step_summary(input) }, gated);
        }
    }
}

void ClaudeReader::tool_results(const json::Value& line, std::vector<Outcome>& out)
{
    auto* message = member(line, "message");
    auto* content = message ? member(*message, "content") : nullptr;
    if (!content || !content->is_array())
        return;
    for (const auto& element : *content) {
        auto* type = member_text(element, "type");
        if (!type || *type != "tool_result")
            continue;
        auto* use_id = member_text(element, "tool_use_id");
        if (!use_id || !m_open_tool_uses.erase(*use_id))
            continue;
        std::optional<std::string> output;
        auto* body = member(element, "content");
        if (body && body->is_string()) {
            output = body->get<std::string>();
        } else if (body && body->is_array()) {
            std::string joined;
            bool first = true;
            for (const auto& item : *body) {
                if (auto* piece = member_text(item, "text")) {
                    if (!first)
                        joined += "\n";
                    joined += *piece;
                    first = false;
                }
            }
            if (!joined.empty())
                output = std::move(joined);
        }
        auto* is_error = member(element, "is_error");
        bool failed = is_error && is_error->is_boolean() && is_error->get<bool>();
        event(out, event::StepDone { *use_id, failed, std::move(output) });
    }
}

void ClaudeReader::control_request(const json::Value& line, std::vector<Outcome>& out)
{
    auto* id = member_text(line, "request_id");
    if (!id)
        return;
    auto* request = member(line, "request");
    auto* subtype = request ? member_text(*request, "subtype") : nullptr;
    auto* tool = request ? member_text(*request, "tool_name") : nullptr;
    if (!subtype || *subtype != "can_use_tool" || !tool) {
        out.push_back(outcome::Send { unsupported_answer(*id) });
        return;
    }
    auto* given = member(*request, "input");
    outcome::Permission permission;
    permission.reply.line = [id = *id](bool allowed, const json::Value& input, std::string_view message) {
        return permission_answer(id, allowed, input, message);
    };
    permission.tool = *tool;
    permission.input = given ? *given : json::Value::object();
    permission.decides_step = decided_step(permission.tool, permission.input);
    out.push_back(std::move(permission));
}

bool ClaudeReader::needs_decision(const std::string& tool, const json::Value& input)
{
    if (m_options.sandboxed_bash && tool == "Bash")
        return false;
    // A request that came before its step already decides it.
    auto early = std::ranges::find_if(
        m_early_requests, [&](const Unmatched& r) { return r.tool == tool && json::equal(r.input, input); });
    if (early == m_early_requests.end())
        early = std::ranges::find_if(m_early_requests, [&](const Unmatched& r) { return r.tool == tool; });
    if (early != m_early_requests.end()) {
        m_early_requests.erase(early);
        return false;
    }
    return true;
}

std::optional<std::string> ClaudeReader::decided_step(const std::string& tool, const json::Value& input)
{
    auto step = std::ranges::find_if(
        m_undecided, [&](const Undecided& s) { return s.tool == tool && json::equal(s.input, input); });
    if (step == m_undecided.end())
        step = std::ranges::find_if(m_undecided, [&](const Undecided& s) { return s.tool == tool; });
    if (step == m_undecided.end()) {
        // Its step may still follow; the program's own tools and sandboxed Bash have none waiting.
        if (!tool.starts_with(own_tools) && !(m_options.sandboxed_bash && tool == "Bash"))
            m_early_requests.push_back({ tool, input });
        return std::nullopt;
    }
    std::string id = step->tool_use_id;
    m_undecided.erase(step);
    return id;
}

}

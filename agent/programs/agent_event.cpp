// Event lines of the run log.
#include "agent/programs/agent_event.h"

#include "platform/json/append.h"

#include <array>
#include <charconv>
#include <cstring>

namespace pellam_agent::run {

namespace json = ampora::json;

namespace {

constexpr std::array<std::string_view, 15> event_type_names { "started", "text-delta", "text-progress", "text",
    "reasoning-summary", "step", "step-done", "approval", "step-narrowed", "approval-settled", "step-allowed",
    "pellam-call", "pellam-call-settled", "result", "ended" };

// Writes "key": value pieces after the opening members.
struct LineWriter {
    std::string& out;

    // Appends the pieces with one growth of the line: each append on its own checks its room again.
    template<typename... Pieces>
    void put(const Pieces&... pieces)
    {
        size_t at = out.size();
        size_t end = at + (std::string_view(pieces).size() + ...);
        // (g++ 12 hands the operation the grown capacity, not the size asked for: not used here.)
        out.resize_and_overwrite(end, [&](char* buffer, size_t) {
            char* to = buffer + at;
            auto copy = [&](std::string_view piece) {
                std::memcpy(to, piece.data(), piece.size());
                to += piece.size();
            };
            (copy(pieces), ...);
            return end;
        });
    }

    // Member names are this file's own plain identifiers: nothing in them needs escaping.
    void key(std::string_view name) { put(",\"", name, "\":"); }
    void text(std::string_view name, std::string_view value)
    {
        if (json::plain_string(value)) {
            put(",\"", name, "\":\"", value, "\"");
            return;
        }
        key(name);
        json::append_string(out, value);
    }
    void number(std::string_view name, uint64_t value)
    {
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        put(",\"", name, "\":", std::string_view(buffer, end));
    }
    void flag(std::string_view name, bool value) { put(",\"", name, value ? "\":true" : "\":false"); }
    void value(std::string_view name, const json::Value& value)
    {
        key(name);
        json::append_sorted(out, value);
    }
    // Written as null when absent.
    void maybe_text(std::string_view name, const std::optional<std::string>& value)
    {
        if (value)
            text(name, *value);
        else
            put(",\"", name, "\":null");
    }
};

void append_kind(LineWriter& w, const EventKind& kind)
{
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Started>) {
                w.text("sessionId", e.session_id);
                w.maybe_text("model", e.model);
            } else if constexpr (std::is_same_v<E, event::TextDelta>) {
                w.text("block", e.block);
                w.text("delta", e.delta);
            } else if constexpr (std::is_same_v<E, event::TextProgress>) {
                w.text("block", e.block);
                w.number("characters", e.characters);
            } else if constexpr (std::is_same_v<E, event::Text>) {
                w.text("block", e.block);
                w.text("text", e.text);
            } else if constexpr (std::is_same_v<E, event::ReasoningSummary>) {
                w.text("block", e.block);
                w.text("text", e.text);
                w.flag("delta", e.delta);
            } else if constexpr (std::is_same_v<E, event::Step>) {
                w.text("toolUseId", e.tool_use_id);
                w.text("tool", e.tool);
                w.value("input", e.input);
            } else if constexpr (std::is_same_v<E, event::StepDone>) {
                w.text("toolUseId", e.tool_use_id);
                w.flag("isError", e.is_error);
                if (e.output)
                    w.text("output", *e.output);
            } else if constexpr (std::is_same_v<E, event::Approval>) {
                w.text("approvalId", e.approval_id);
                w.text("tool", e.tool);
                w.value("input", e.input);
                w.text("reason", e.reason);
                if (e.target)
                    w.text("target", *e.target);
            } else if constexpr (std::is_same_v<E, event::StepNarrowed>) {
                w.text("tool", e.tool);
                w.value("input", e.input);
            } else if constexpr (std::is_same_v<E, event::ApprovalSettled>) {
                w.text("approvalId", e.approval_id);
                w.flag("allowed", e.allowed);
                w.text("by", e.by);
                if (e.grant)
                    w.value("grant", access::grant_json(*e.grant));
            } else if constexpr (std::is_same_v<E, event::StepAllowed>) {
                w.text("tool", e.tool);
                w.value("input", e.input);
                w.text("reason", e.reason);
                w.text("by", e.by);
            } else if constexpr (std::is_same_v<E, event::PellamCall>) {
                w.text("callId", e.call_id);
                w.text("toolName", e.tool_name);
                w.value("input", e.input);
            } else if constexpr (std::is_same_v<E, event::PellamCallSettled>) {
                w.text("callId", e.call_id);
                w.flag("isError", e.is_error);
            } else if constexpr (std::is_same_v<E, event::Result>) {
                w.flag("ok", e.ok);
                w.text("subtype", e.subtype);
                w.maybe_text("text", e.text);
                w.maybe_text("sessionId", e.session_id);
            } else {
                w.text("reason", e.reason);
                w.key("exitCode");
                w.out += e.exit_code ? std::to_string(*e.exit_code) : "null";
                w.maybe_text("detail", e.detail);
            }
        },
        kind);
}

// Field readers for one parsed line; each failure is the line's.
struct LineReader {
    const json::Value& object;

    ampora::Result<const json::Value*> field(const char* name, bool optional) const
    {
        auto it = object.find(name);
        if (it == object.end() || it->is_null()) {
            if (optional)
                return nullptr;
            return ampora::fail(std::string("missing field `") + name + "`");
        }
        return &*it;
    }
    ampora::Result<std::string> text(const char* name) const
    {
        auto value = TRY(field(name, false));
        if (!value->is_string())
            return ampora::fail(json::invalid_type(*value, "a string"));
        return value->get<std::string>();
    }
    ampora::Result<std::optional<std::string>> maybe_text(const char* name) const
    {
        auto value = TRY(field(name, true));
        if (!value)
            return std::optional<std::string>();
        if (!value->is_string())
            return ampora::fail(json::invalid_type(*value, "a string"));
        return std::optional(value->get<std::string>());
    }
    ampora::Result<bool> flag(const char* name) const
    {
        auto value = TRY(field(name, false));
        if (!value->is_boolean())
            return ampora::fail(json::invalid_type(*value, "a boolean"));
        return value->get<bool>();
    }
    ampora::Result<uint64_t> number(const char* name) const
    {
        auto value = TRY(field(name, false));
        if (value->is_number_unsigned())
            return value->get<uint64_t>();
        if (value->is_number_integer() && value->get<int64_t>() >= 0)
            return static_cast<uint64_t>(value->get<int64_t>());
        return ampora::fail(json::invalid_type(*value, "a non-negative integer"));
    }
    ampora::Result<json::Value> any(const char* name) const
    {
        auto it = object.find(name);
        if (it == object.end())
            return ampora::fail(std::string("missing field `") + name + "`");
        return *it;
    }
};

ampora::Result<EventKind> read_kind(const LineReader& r, size_t type)
{
    switch (type) {
    case 0:
        return EventKind(event::Started { TRY(r.text("sessionId")), TRY(r.maybe_text("model")) });
    case 1:
        return EventKind(event::TextDelta { TRY(r.text("block")), TRY(r.text("delta")) });
    case 2:
        return EventKind(event::TextProgress { TRY(r.text("block")), TRY(r.number("characters")) });
    case 3:
        return EventKind(event::Text { TRY(r.text("block")), TRY(r.text("text")) });
    case 4:
        return EventKind(event::ReasoningSummary { TRY(r.text("block")), TRY(r.text("text")), TRY(r.flag("delta")) });
    case 5:
        return EventKind(event::Step { TRY(r.text("toolUseId")), TRY(r.text("tool")), TRY(r.any("input")) });
    case 6:
        return EventKind(
            event::StepDone { TRY(r.text("toolUseId")), TRY(r.flag("isError")), TRY(r.maybe_text("output")) });
    case 7:
        return EventKind(event::Approval { TRY(r.text("approvalId")), TRY(r.text("tool")), TRY(r.any("input")),
            TRY(r.text("reason")), TRY(r.maybe_text("target")) });
    case 8:
        return EventKind(event::StepNarrowed { TRY(r.text("tool")), TRY(r.any("input")) });
    case 9: {
        event::ApprovalSettled settled { TRY(r.text("approvalId")), TRY(r.flag("allowed")), TRY(r.text("by")), {} };
        if (auto grant = TRY(r.field("grant", true)))
            settled.grant = TRY(access::grant_from_json(*grant));
        return EventKind(std::move(settled));
    }
    case 10:
        return EventKind(
            event::StepAllowed { TRY(r.text("tool")), TRY(r.any("input")), TRY(r.text("reason")), TRY(r.text("by")) });
    case 11:
        return EventKind(event::PellamCall { TRY(r.text("callId")), TRY(r.text("toolName")), TRY(r.any("input")) });
    case 12:
        return EventKind(event::PellamCallSettled { TRY(r.text("callId")), TRY(r.flag("isError")) });
    case 13:
        return EventKind(event::Result {
            TRY(r.flag("ok")), TRY(r.text("subtype")), TRY(r.maybe_text("text")), TRY(r.maybe_text("sessionId")) });
    default: {
        event::Ended ended { TRY(r.text("reason")), {}, TRY(r.maybe_text("detail")) };
        if (auto code = TRY(r.field("exitCode", true))) {
            if (!code->is_number_integer() || code->get<int64_t>() < INT32_MIN || code->get<int64_t>() > INT32_MAX)
                return ampora::fail(json::invalid_type(*code, "a 32-bit integer"));
            ended.exit_code = static_cast<int32_t>(code->get<int64_t>());
        }
        return EventKind(std::move(ended));
    }
    }
}

}

std::string_view event_type(const EventKind& kind) { return event_type_names[kind.index()]; }

void append_event_line(std::string& out, const AgentEvent& event)
{
    LineWriter w { out };
    char seq[24], at_ms[24];
    std::string_view seq_digits(seq, std::to_chars(seq, seq + sizeof seq, event.seq).ptr);
    std::string_view at_digits(at_ms, std::to_chars(at_ms, at_ms + sizeof at_ms, event.at_ms).ptr);
    // The type names are plain identifiers too.
    w.put("{\"seq\":", seq_digits, ",\"atMs\":", at_digits, ",\"type\":\"", event_type(event.kind), "\"");
    append_kind(w, event.kind);
    out += '}';
}

json::Value event_json(const AgentEvent& event)
{
    std::string line;
    append_event_line(line, event);
    return json::Value::parse(line);
}

ampora::Result<AgentEvent> read_event_line(std::string_view line)
{
    auto value = TRY(json::read(line));
    if (!value.is_object())
        return ampora::fail(json::invalid_type(value, "an event object"));
    LineReader r { value };
    AgentEvent event;
    event.seq = TRY(r.number("seq"));
    event.at_ms = TRY(r.number("atMs"));
    auto type = TRY(r.text("type"));
    auto found = std::find(event_type_names.begin(), event_type_names.end(), type);
    if (found == event_type_names.end())
        return ampora::fail(json::unknown_variant(type, event_type_names));
    event.kind = TRY(read_kind(r, static_cast<size_t>(found - event_type_names.begin())));
    return event;
}

}

// The numbered events of an agent run, their fifteen kinds and the one-line JSON form of the
// run log, written and read back.
#pragma once

#include "agent/permissions/chat_grant.h"
#include "platform/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace pellam_agent::run {

namespace event {
struct Started {
    std::string session_id;
    std::optional<std::string> model;
};
struct TextDelta {
    std::string block, delta;
};
struct TextProgress {
    std::string block;
    uint64_t characters = 0;
};
struct Text {
    std::string block, text;
};
struct ReasoningSummary {
    std::string block, text;
    bool delta = false;
};
struct Step {
    std::string tool_use_id, tool;
    ampora::json::Value input;
};
struct StepDone {
    std::string tool_use_id;
    bool is_error = false;
    std::optional<std::string> output;
};
struct Approval {
    std::string approval_id, tool;
    ampora::json::Value input;
    std::string reason;
    std::optional<std::string> target;
};
struct StepNarrowed {
    std::string tool;
    ampora::json::Value input;
};
struct ApprovalSettled {
    std::string approval_id;
    bool allowed = false;
    std::string by;
    std::optional<access::ChatGrant> grant;
};
struct StepAllowed {
    std::string tool;
    ampora::json::Value input;
    std::string reason, by;
};
struct PellamCall {
    std::string call_id, tool_name;
    ampora::json::Value input;
};
struct PellamCallSettled {
    std::string call_id;
    bool is_error = false;
};
struct Result {
    bool ok = false;
    std::string subtype;
    std::optional<std::string> text, session_id;
};
struct Ended {
    std::string reason;
    std::optional<int32_t> exit_code;
    std::optional<std::string> detail;
};
}

using EventKind = std::variant<event::Started, event::TextDelta, event::TextProgress, event::Text,
    event::ReasoningSummary, event::Step, event::StepDone, event::Approval, event::StepNarrowed, event::ApprovalSettled,
    event::StepAllowed, event::PellamCall, event::PellamCallSettled, event::Result, event::Ended>;

struct AgentEvent {
    uint64_t seq = 0;
    uint64_t at_ms = 0;
    EventKind kind;
};

// "started", "text-delta", ... "ended".
[[nodiscard]] std::string_view event_type(const EventKind& kind);

// Appends the event as one compact JSON object (no line feed): seq, atMs, type, then the kind's
// fields in their order; objects inside an input with their keys sorted.
void append_event_line(std::string& out, const AgentEvent& event);
[[nodiscard]] ampora::json::Value event_json(const AgentEvent& event);

// One log line read back strictly: required fields present and typed, no key twice.
[[nodiscard]] ampora::Result<AgentEvent> read_event_line(std::string_view line);

}

// The live picture of one project turn folded from its run events: the tool steps, the text being
// received, the reasoning summaries and the open approvals.
#pragma once

#include "agent/programs/agent_event.h"
#include "platform/json/json.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillon_lib::project_agent {

// One tool call of the agent; `status` is "running", "done", "error" or "unconfirmed".
struct ToolStep {
    std::string id, tool, detail, status;
    std::optional<std::string> output;

    ampora::json::Value to_json() const;
    bool operator==(const ToolStep&) const = default;
};

// Text blocks in the order their ids were first seen.
class TextBlocks {
public:
    void append(const std::string& block, std::string_view text);
    void replace(const std::string& block, std::string text);
    void remove_last() { m_blocks.pop_back(); }
    bool empty() const { return m_blocks.empty(); }
    const std::string& last_text() const { return m_blocks.back().second; }
    // The blocks' texts joined with a blank line.
    std::string joined() const;

private:
    std::string& block(const std::string& id);
    std::vector<std::pair<std::string, std::string>> m_blocks;
};

inline constexpr size_t max_steps = 128;
inline constexpr size_t reply_text_limit = 2000;
inline constexpr size_t detail_limit = 1200;

struct Folded {
    bool changed = false;
    // A step, step-done, own call or own call settled event.
    bool step_event = false;
};

class TurnActivity {
public:
    Folded update(const pellam_agent::run::EventKind& kind);

    const std::deque<ToolStep>& steps() const { return m_steps; }
    std::deque<ToolStep>& steps() { return m_steps; }
    const std::string& reply_text() const { return m_reply_text; }
    uint64_t characters() const { return m_characters; }
    const TextBlocks& reasoning() const { return m_reasoning; }
    bool awaiting_approval() const { return m_awaiting_approval; }
    bool receiving() const { return m_receiving; }

    // One progress message: `steps` only when asked for and not empty.
    ampora::json::Value progress(bool with_steps) const;

private:
    void switch_block(const std::string& block);
    Folded start_step(const std::string& id, const std::string& tool, const ampora::json::Value& input);
    Folded finish_step(const std::string& id, bool is_error, std::optional<std::optional<std::string>> output);
    void settle_text();

    std::deque<ToolStep> m_steps;
    std::optional<std::string> m_block;
    std::string m_reply_text;
    uint64_t m_characters = 0;
    TextBlocks m_reasoning;
    std::set<std::string> m_pending;
    bool m_awaiting_approval = false;
    bool m_receiving = false;
};

// The step detail: a non-empty object input as two-space indented JSON, cut to 1,200 characters.
[[nodiscard]] std::string step_detail(const ampora::json::Value& input);

// Characters here are Unicode scalar values.
[[nodiscard]] size_t character_count(std::string_view text);
[[nodiscard]] std::string_view last_characters(std::string_view text, size_t count);

}

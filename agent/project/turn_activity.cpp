/*
 * Folds a run's events, one at a time, into the current picture of a turn and writes that picture
 * out as a JSON message. update branches on the event's type and changes the step list, the
 * current reply block, the reasoning blocks or the set of open approvals, while progress only
 * reads them. The reply text is kept as a bounded tail but the character count covers the whole
 * block, so the two are tracked separately. Events have to arrive in run order, because deltas
 * append to what earlier events left.
 */
#include "agent/project/turn_activity.h"

#include "platform/text/utf8.h"

#include <algorithm>

namespace quillon_lib::project_agent {

namespace event = pellam_agent::run::event;
using ampora::json::Value;

// Counts by stepping over one encoded character per round, so the two bytes of "é" add 1, not 2.
size_t character_count(std::string_view text)
{
    size_t count = 0;
    for (size_t position = 0; position < text.size(); ++count)
        (void)ampora::utf8::next(text, position);
    return count;
}

// Skips from the front: with five characters and a count of 3, two are stepped over and the rest
// is returned. The result is a view into the argument and must not outlive it.
std::string_view last_characters(std::string_view text, size_t count)
{
    size_t total = character_count(text);
    // Also keeps the unsigned subtraction below from wrapping when the text is shorter than the
    // count.
    if (total <= count)
        return text;
    size_t position = 0;
    for (size_t skipped = 0; skipped < total - count; ++skipped)
        (void)ampora::utf8::next(text, position);
    return text.substr(position);
}

std::string step_detail(const Value& input)
{
    if (!input.is_object() || input.empty())
        return {};
    // The replace handler substitutes invalid UTF-8, where the strict default would throw while an
    // event is being folded. The later cut can end mid-structure, so the detail is text for
    // display and need not parse as JSON.
    auto text = input.dump(2, ' ', false, Value::error_handler_t::replace);
    return std::string(ampora::utf8::first_code_points(text, detail_limit));
}

Value ToolStep::to_json() const
{
    Value step = Value::object();
    step["id"] = id;
    step["tool"] = tool;
    step["detail"] = detail;
    step["status"] = status;
    // Without an output the key is left out instead of being written as null.
    if (output)
        step["output"] = *output;
    return step;
}

// Finds the block or adds an empty one at the end. The reference points into the vector, so it has
// to be used before another block is added.
std::string& TextBlocks::block(const std::string& id)
{
    auto found = std::ranges::find(m_blocks, id, &std::pair<std::string, std::string>::first);
    if (found != m_blocks.end())
        return found->second;
    return m_blocks.emplace_back(id, std::string()).second;
}

void TextBlocks::append(const std::string& id, std::string_view text) { block(id) += text; }

// Overwrites the text but keeps the block's place in the order.
void TextBlocks::replace(const std::string& id, std::string text) { block(id) = std::move(text); }

std::string TextBlocks::joined() const
{
    std::string joined;
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (i > 0)
            joined += "\n\n";
        joined += m_blocks[i].second;
    }
    return joined;
}

void TurnActivity::switch_block(const std::string& block)
{
    // An unset m_block equals no string, not even an empty one, so the first text event always
    // takes the reset path.
    if (m_block == block)
        return;
    m_block = block;
    m_characters = 0;
    m_reply_text.clear();
}

void TurnActivity::settle_text()
{
    // The flag is derived from the pending set only here, so a branch that changes m_pending must
    // call this afterwards.
    m_awaiting_approval = !m_pending.empty();
    // Trims the text but not m_characters: a 2,500-character block keeps its last 2,000 and still
    // reports 2,500. The tail is copied to a new string first because the view points into the one
    // being assigned.
    if (character_count(m_reply_text) > reply_text_limit)
        m_reply_text = std::string(last_characters(m_reply_text, reply_text_limit));
}

Folded TurnActivity::start_step(const std::string& id, const std::string& tool, const Value& input)
{
    ToolStep step { id, tool, step_detail(input), "running", std::nullopt };
    auto found = std::ranges::find(m_steps, id, &ToolStep::id);
    // A repeated id restarts its step in place: position kept, status "running", earlier output
    // gone.
    if (found != m_steps.end()) {
        *found = std::move(step);
    } else {
        // Makes room first, so the 129th step pushes out the oldest and the list stays at 128.
        if (m_steps.size() >= max_steps)
            m_steps.pop_front();
        m_steps.push_back(std::move(step));
    }
    m_receiving = false;
    return { true, true };
}

// `output` is set for step-done (its output or none) and left unset for a settled own call.
Folded TurnActivity::finish_step(const std::string& id, bool is_error, std::optional<std::optional<std::string>> output)
{
    m_receiving = false;
    auto found = std::ranges::find(m_steps, id, &ToolStep::id);
    // The step may have been dropped by the size bound; the event still counts as a step event.
    if (found == m_steps.end())
        return { false, true };
    found->status = is_error ? "error" : "done";
    // An unset outer optional keeps the stored output, while a set one holding nothing clears it.
    if (output)
        found->output = *output;
    return { true, true };
}

Folded TurnActivity::update(const pellam_agent::run::EventKind& kind)
{
    return std::visit(
        [&](const auto& e) -> Folded {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::TextDelta>) {
                m_receiving = true;
                switch_block(e.block);
                m_characters += character_count(e.delta);
                m_reply_text += e.delta;
                settle_text();
                return { true, false };
            } else if constexpr (std::is_same_v<E, event::TextProgress>) {
                m_receiving = true;
                switch_block(e.block);
                // This event carries only a count, so the text stays as it was.
                m_characters += e.characters;
                settle_text();
                return { true, false };
            } else if constexpr (std::is_same_v<E, event::Text>) {
                switch_block(e.block);
                // The full text overrides whatever the deltas added up to.
                m_characters = character_count(e.text);
                m_reply_text = e.text;
                m_receiving = false;
                settle_text();
                return { true, false };
            } else if constexpr (std::is_same_v<E, event::ReasoningSummary>) {
                if (e.text.empty())
                    return {};
                if (e.delta)
                    m_reasoning.append(e.block, e.text);
                else
                    m_reasoning.replace(e.block, e.text);
                settle_text();
                return { true, false };
            } else if constexpr (std::is_same_v<E, event::Step>) {
                return start_step(e.tool_use_id, e.tool, e.input);
            } else if constexpr (std::is_same_v<E, event::PellamCall>) {
                return start_step(e.call_id, e.tool_name, e.input);
            } else if constexpr (std::is_same_v<E, event::StepDone>) {
                return finish_step(e.tool_use_id, e.is_error, e.output);
            } else if constexpr (std::is_same_v<E, event::PellamCallSettled>) {
                return finish_step(e.call_id, e.is_error, std::nullopt);
            } else if constexpr (std::is_same_v<E, event::Approval>) {
                // A set makes a repeated approval id count once, so one settlement is enough to
                // clear it.
                m_pending.insert(e.approval_id);
                settle_text();
                return { true, false };
            } else if constexpr (std::is_same_v<E, event::ApprovalSettled>) {
                m_pending.erase(e.approval_id);
                settle_text();
                return { true, false };
            } else {
                return {};
            }
        },
        kind);
}

Value TurnActivity::progress(bool with_steps) const
{
    Value message = Value::object();
    if (with_steps && !m_steps.empty()) {
        Value steps = Value::array();
        for (const auto& step : m_steps)
            steps.push_back(step.to_json());
        message["steps"] = std::move(steps);
    }
    message["replyText"] = m_reply_text;
    if (!m_reasoning.empty())
        message["reasoning"] = m_reasoning.joined();
    message["characters"] = m_characters;
    message["awaitingApproval"] = m_awaiting_approval;
    message["receiving"] = m_receiving;
    return message;
}

}

// Reading one Codex turn's output lines.
#include "agent/adapters/codex/codex_reader.h"

#include "agent/adapters/codex/codex_launch.h"
#include "agent/adapters/codex/codex_lines.h"
#include "agent/adapters/codex/message_fields.h"
#include "agent/adapters/codex/project_isolation.h"
#include "agent/adapters/codex/shell_words.h"
#include "agent/programs/random_id.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <limits>

namespace pellam_agent::codex {

using ampora::json::Value;

namespace {

// Turns each line from the server into the outcomes the host is to carry out. Lines enter through
// read, which sorts them into answers, notifications and requests. Answers drive a chain:
// initialize releases the key sign-in or the thread line, the thread answer asks for the
// configuration layers, and the layers answer releases the turn line. The thread id learned on the
// way filters later messages. An item's file changes are kept from its start to its completion,
// because an approval request names just the item.
const std::string key_refused = "Codex could not use the configured OpenAI API key.";
const std::string grant_refused = "Pellam allows changes one patch at a time; it does not grant a folder.";
const std::string unplaced_change = "Pellam cannot tell where this file would be written, so it is not written. Name "
                                    "the file with a plain path inside this Project.";
constexpr size_t shown_characters = 600;
constexpr size_t shown_changes = 50;

run::Outcome as_event(run::EventKind kind, bool needs_decision = false)
{
    return run::outcome::Event { std::move(kind), needs_decision };
}

// Gives false for a missing, null or fractional code, so the item's status decides alone then. A
// parsed 1 gives true and 0 false. An unsigned value beyond the signed 64-bit range does not count
// as a failure.
bool exit_failed(const Value& code)
{
    if (code.is_number_unsigned())
        return code.get<uint64_t>() != 0 && code.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
    if (code.is_number_integer())
        return code.get<int64_t>() != 0;
    return false;
}

std::string shown_text(const std::string& text, bool shorten)
{
    if (!shorten)
        return text;
    // The cut counts code points, not bytes, so a character of several bytes is not split.
    return std::string(ampora::utf8::first_code_points(text, shown_characters));
}

// Flattens Codex's nested kind object into a text: a path "/q/b.md" with kind type "update" and
// move_path "/r/c.md" becomes kind "update", path "/q/b.md" and movePath "/r/c.md". A missing kind
// or path is shown as null, a missing move is left out, and other members of a change are dropped.
Value shown_changes_of(const Value& changes, bool shorten)
{
    Value shown = Value::array();
    for (const auto& change : changes) {
        // The check comes before the append, so 60 changes give the first 50.
        if (shorten && shown.size() == shown_changes)
            break;
        const Value& kind = field_or_null(change, "kind");
        auto kind_text = text_field(kind, "type");
        auto path = text_field(change, "path");
        Value entry { { "kind", kind_text ? Value(shown_text(*kind_text, shorten)) : Value() },
            { "path", path ? Value(shown_text(*path, shorten)) : Value() } };
        if (auto move = text_field(kind, "move_path"))
            entry["movePath"] = shown_text(*move, shorten);
        shown.push_back(std::move(entry));
    }
    return shown;
}

// Copies listed members only, so a member Codex adds later stays out until it is named here. The
// shortened form also takes "file_path" and "query", which on_item_started puts into its step
// inputs.
Value codex_shown_input(const Value& input, bool shorten)
{
    Value shown = Value::object();
    std::vector<std::string_view> texts { "command", "cwd" };
    if (shorten) {
        texts.push_back("file_path");
        texts.push_back("query");
    }
    for (auto key : texts) {
        if (auto text = text_field(input, key))
            shown[std::string(key)] = shown_text(*text, shorten);
    }
    const Value* changes = field(input, "changes");
    if (changes && changes->is_array())
        shown["changes"] = shown_changes_of(*changes, shorten);
    return shown;
}

// The closure owns its copy of the id, because the person may answer long after read has returned
// and its parsed message is gone. It turns the host's yes or no into the wire form chosen by
// `form` and ignores the other two arguments.
run::Reply reply_for(Value id, AnswerForm form)
{
    return run::Reply { [id = std::move(id), form](
                            bool allowed, const Value&, std::string_view) { return answer(id, form, allowed); } };
}

}

// The thread line goes into an optional so that it can be sent once and then cleared. The setters
// must run before the answers that use their values: the key before the initialize answer, images
// and effort before the thread answer.
CodexReader::CodexReader(std::filesystem::path project_folder, std::string prompt, std::string thread_line,
    PolicyJudge policy, CommandJudge commands)
    : m_project(std::move(project_folder))
    , m_prompt(std::move(prompt))
    , m_thread_line(std::move(thread_line))
    , m_policy(std::move(policy))
    , m_commands(std::move(commands))
{
}

// A line with a method and an id is a request, one with a method alone a notification, and one
// with an id alone an answer. Text that does not parse, or is not an object, gives no outcomes and
// changes no state.
std::vector<run::Outcome> CodexReader::read(std::string_view line)
{
    auto parsed = ampora::json::read(line);
    if (!parsed || !parsed->is_object())
        return {};
    const Value& message = *parsed;
    auto method = text_field(message, "method");
    const Value& params = field_or_null(message, "params");
    const Value* id = field(message, "id");

    // The filter works once the thread is known and only on messages that name a thread. Those
    // without "threadId" pass through.
    if (auto thread = text_field(params, "threadId"); thread && m_thread && *thread != *m_thread) {
        // Another thread's notification can be dropped, but a request needs an answer or the
        // server may go on waiting. Each kind gets its own form: "action" for an elicitation,
        // "decision" for the two approvals, an error for the rest.
        if (!method || !id)
            return {};
        if (*method == "mcpServer/elicitation/request")
            return { run::outcome::Send { answer(*id, AnswerForm::Elicitation, false) } };
        if (*method == "item/fileChange/requestApproval" || *method == "item/commandExecution/requestApproval")
            return { run::outcome::Send { answer(*id, AnswerForm::Decision, false) } };
        return { run::outcome::Send { refusal(*id) } };
    }
    if (method && id)
        return on_request(*method, *id, params);
    if (method)
        return on_notification(*method, params);
    if (id) {
        // The requests of a turn carry unsigned ids, so an answer with the id "1" as a text
        // matches none of them.
        auto number = as_unsigned(*id);
        return number ? on_answer(*number, message) : std::vector<run::Outcome> {};
    }
    return {};
}

// The id tells which step was answered. An id that belongs to no step falls through and gives an
// empty list.
std::vector<run::Outcome> CodexReader::on_answer(uint64_t id, const Value& message)
{
    auto error = answer_error(message);
    const Value& result = field_or_null(message, "result");
    std::vector<run::Outcome> outcomes;
    if (id == initialize_id) {
        if (error)
            return failed(*error);
        // The version is checked before anything more is written, so an unsupported Codex gets
        // neither the key nor the thread line.
        if (auto problem = version_problem(result))
            return failed(*problem);
        // This must stay first in the list: the host carries out outcomes in order, and the
        // notification completes the handshake before the next request.
        outcomes.push_back(run::outcome::Send { initialized_line() });
        // With a key set, the thread line stays stored until the sign-in answer arrives. Without
        // one it goes out at once.
        if (m_api_key) {
            outcomes.push_back(run::outcome::TurnStart { key_sign_in_line(*m_api_key) });
            m_api_key.reset();
        } else if (m_thread_line) {
            outcomes.push_back(run::outcome::TurnStart { std::move(*m_thread_line) });
            // Moving the text out leaves the optional filled with a moved-from string. The reset
            // is what marks the line as sent and keeps a repeated answer from sending it again.
            m_thread_line.reset();
        }
    } else if (id == key_sign_in_id) {
        // A missing type compares unequal too and fails. The fixed message is used even when the
        // server sent its own error text.
        if (error || text_field(result, "type") != "apiKey")
            return failed(key_refused);
        if (m_thread_line) {
            outcomes.push_back(run::outcome::TurnStart { std::move(*m_thread_line) });
            m_thread_line.reset();
        }
    } else if (id == thread_id) {
        if (error)
            return failed(*error);
        // A second thread answer must not replace the known id or build another turn line.
        if (m_thread)
            return {};
        auto thread = text_field(field_or_null(result, "thread"), "id");
        if (!thread)
            return failed("Codex did not start a conversation.");
        // An id such as "t-1" ends the turn here, before it is stored or placed in a turn line.
        if (!is_uuid(*thread))
            return failed("Codex named its conversation in a way Pellam does not know.");
        m_thread = *thread;
        outcomes.push_back(as_event(run::event::Started { *thread, text_field(result, "model") }));
        // The thread's settings are fixed by now: a project layer Codex took in would rule the turn.
        m_turn_line = turn_line(*thread, m_prompt, m_effort, m_images);
        // The turn line already holds the image texts, so this second copy can go.
        m_images.clear();
        outcomes.push_back(run::outcome::TurnStart { layers_line(m_project) });
    } else if (id == layers_id) {
        // No stored turn line means that the thread is not known yet or the turn line has already
        // gone out. Because this stands before the error check, a late error answer gives no
        // failed result either.
        if (!m_turn_line)
            return {};
        if (error)
            return failed(*error);
        if (auto problem = project_layer_problem(result))
            return failed(*problem);
        outcomes.push_back(run::outcome::TurnStart { std::move(*m_turn_line) });
        m_turn_line.reset();
    } else if (id == turn_id) {
        if (error)
            return failed(*error);
        // The turn id may come from this answer or from the "turn/started" notification. Both go
        // to turn_known, which accepts the first.
        if (auto turn = text_field(field_or_null(result, "turn"), "id"))
            return turn_known(*turn);
    }
    return outcomes;
}

std::vector<run::Outcome> CodexReader::on_notification(const std::string& method, const Value& params)
{
    if (method == "turn/started") {
        if (auto turn = text_field(field_or_null(params, "turn"), "id"))
            return turn_known(*turn);
    } else if (method == "item/started") {
        return on_item_started(field_or_null(params, "item"));
    } else if (method == "item/completed") {
        return on_item_completed(field_or_null(params, "item"));
    } else if (method == "item/agentMessage/delta") {
        auto item = text_field(params, "itemId");
        auto delta = text_field(params, "delta");
        if (item && delta)
            return { as_event(run::event::TextDelta { *item, *delta }) };
    } else if (method == "item/reasoning/summaryTextDelta") {
        auto item = text_field(params, "itemId");
        auto delta = text_field(params, "delta");
        auto index = as_unsigned(field_or_null(params, "summaryIndex"));
        // The block name joins item id and summary index, so item "r1" with index 2 gives "r1:2".
        // on_item_completed builds the same name, which lets the finished text be matched with its
        // deltas.
        if (item && delta && index)
            return { as_event(run::event::ReasoningSummary { *item + ":" + std::to_string(*index), *delta, true }) };
    } else if (method == "turn/completed") {
        return on_turn_completed(params);
    } else if (method == "error") {
        const Value& retry = field_or_null(params, "willRetry");
        // Anything but a boolean true counts as final, a missing member included. The message is
        // kept for on_turn_completed, and a final error without a message clears the one stored
        // before.
        if (!(retry.is_boolean() && retry.get<bool>()))
            m_last_error = text_field(field_or_null(params, "error"), "message");
    }
    return {};
}

// Opens a step for the three item types that stand for a tool. Other types give nothing here, and
// messages and reasoning are reported by their deltas and their completion.
std::vector<run::Outcome> CodexReader::on_item_started(const Value& item)
{
    auto id = text_field(item, "id");
    if (!id)
        return {};
    auto type = text_field(item, "type").value_or("");
    std::string tool;
    Value input;
    if (type == "commandExecution") {
        tool = "Shell";
        input = { { "command", shown_command(text_field(item, "command").value_or("")) } };
    } else if (type == "fileChange") {
        tool = "ApplyPatch";
        const Value* changes = field(item, "changes");
        std::string paths;
        if (changes && changes->is_array()) {
            for (const auto& change : *changes) {
                // Joins the paths with a comma and a space, as in "/p/a.md, /q/b.md". A change
                // without a path is skipped here, in the display text, but makes
                // file_change_decision refuse.
                if (auto path = text_field(change, "path"))
                    paths += (paths.empty() ? "" : ", ") + *path;
            }
        }
        input = { { "file_path", paths } };
        // The whole list is stored, move targets included, because the approval request brings the
        // item id alone and the decision needs every path.
        m_file_changes[*id] = changes ? *changes : Value::array();
    } else if (type == "webSearch") {
        tool = "WebSearch";
        input = { { "query", text_field(item, "query").value_or("") } };
    } else {
        return {};
    }
    // Remembering the id lets on_item_completed close just the steps that were opened.
    m_open_steps.insert(*id);
    // A file change happens only after its approval is answered; a command Codex runs without
    // asking is recorded as it runs.
    return { as_event(run::event::Step { *id, tool, step_summary(input) }, tool == "ApplyPatch") };
}

std::vector<run::Outcome> CodexReader::on_item_completed(const Value& item)
{
    auto id = text_field(item, "id");
    if (!id)
        return {};
    auto type = text_field(item, "type").value_or("");
    if (type == "agentMessage") {
        std::string text = text_field(item, "text").value_or("");
        // A blank message still gives its event but does not replace the last text. After "Done."
        // and then two spaces, the turn's result says "Done.".
        if (!ampora::text::trim_white_space(text).empty())
            m_last_text = text;
        return { as_event(run::event::Text { *id, text }) };
    }
    if (type == "reasoning") {
        std::vector<run::Outcome> outcomes;
        const Value* summary = field(item, "summary");
        if (summary && summary->is_array()) {
            // The position counts entries that are not texts as well, so [3, "a", "b"] gives
            // blocks 1 and 2. Renumbering would break the match with the deltas' summary index.
            for (size_t position = 0; position < summary->size(); ++position) {
                const Value& entry = (*summary)[position];
                if (entry.is_string())
                    outcomes.push_back(as_event(run::event::ReasoningSummary {
                        *id + ":" + std::to_string(position), entry.get<std::string>(), false }));
            }
        }
        return outcomes;
    }
    // From here on an approval for this item finds no changes and is refused.
    m_file_changes.erase(*id);
    // The erase both tests and closes the step, so a repeated completion, or one for an item that
    // opened no step, gives nothing.
    if (m_open_steps.erase(*id) == 0)
        return {};
    // A missing status counts as an error. A command with status "completed" and exit code 1 is an
    // error too.
    bool is_error = text_field(item, "status") != "completed" || exit_failed(field_or_null(item, "exitCode"));
    return { as_event(run::event::StepDone { *id, is_error, text_field(item, "aggregatedOutput") }) };
}

std::vector<run::Outcome> CodexReader::on_turn_completed(const Value& params) const
{
    const Value& turn = field_or_null(params, "turn");
    // Once a turn id is known, a completion with another id or none is ignored. Before that, any
    // completion ends the turn, which lets an early failure through.
    if (m_turn && text_field(turn, "id") != *m_turn)
        return {};
    run::event::Result result;
    result.session_id = m_thread;
    auto status = text_field(turn, "status");
    if (status == "completed") {
        result.ok = true;
        result.subtype = "success";
        result.text = m_last_text;
    } else if (status == "interrupted") {
        result.subtype = "interrupted";
    } else {
        // Every other status lands here, a missing one included. The turn's own message comes
        // first, then the last error that was not to be retried.
        result.subtype = "error";
        result.text = text_field(field_or_null(turn, "error"), "message");
        if (!result.text)
            result.text = m_last_error;
    }
    return { as_event(std::move(result)) };
}

// Builds a permission question with the decision already attached, or answers at once where there
// is nothing to ask. Each request leaves with exactly one outcome.
std::vector<run::Outcome> CodexReader::on_request(const std::string& method, const Value& id, const Value& params)
{
    if (method == "item/commandExecution/requestApproval") {
        // A request whose kind is missing or different is declined without a question.
        if (text_field(params, "kind") != "command")
            return { run::outcome::Send { answer(id, AnswerForm::Decision, false) } };
        std::string command = text_field(params, "command").value_or("");
        std::string cwd = text_field(params, "cwd").value_or("");
        Value input { { "command", command }, { "cwd", cwd } };
        // These members are copied as sent, whatever their type. A null, as in "reason":null,
        // counts as absent.
        for (std::string_view key : { "environmentId", "networkApprovalContext", "reason" }) {
            const Value* extra = field(params, key);
            if (extra && !extra->is_null())
                input[std::string(key)] = *extra;
        }
        run::outcome::Permission ask { reply_for(id, AnswerForm::Decision), "Shell", std::move(input),
            m_commands(command, cwd), std::nullopt };
        return { std::move(ask) };
    }
    if (method == "item/fileChange/requestApproval") {
        auto item = text_field(params, "itemId");
        Value changes = Value::array();
        if (item) {
            if (auto stored = m_file_changes.find(*item); stored != m_file_changes.end())
                changes = stored->second;
        }
        // Passing the item id ties the question to the step announced by on_item_started, whose
        // event was marked as waiting for a decision. Command and tool questions pass none.
        run::outcome::Permission ask { reply_for(id, AnswerForm::Decision), "ApplyPatch",
            Value { { "changes", changes } }, file_change_decision(params), item };
        return { std::move(ask) };
    }
    // Extra permissions are answered with an empty grant, and the person is not asked.
    if (method == "item/permissions/requestApproval")
        return { run::outcome::Send { permissions_answer(id) } };
    if (method == "mcpServer/elicitation/request") {
        const Value& meta = field_or_null(params, "_meta");
        std::string name = text_field(meta, "tool_name").value_or("");
        std::string tool = "mcp__pellam__" + name;
        const Value* arguments = field(meta, "tool_params");
        Value input { { "arguments", arguments ? *arguments : Value() } };
        policy::Decision decision;
        // The order matters: server name and approval kind are checked before the tool name, so
        // the policy sees only named tool calls of the "pellam" server. Missing members compare
        // unequal and are refused.
        if (text_field(params, "serverName") != "pellam" || text_field(meta, "codex_approval_kind") != "mcp_tool_call")
            decision = policy::Refuse { "Pellam answers only for its own tools." };
        else if (name.empty())
            // The bare prefix names no tool, so no rule for a tool may answer for it.
            decision = policy::Ask { "other", std::nullopt };
        else
            decision = m_policy(tool, input, m_project);
        // The input may be moved only now, because the policy call above reads it.
        run::outcome::Permission ask { reply_for(id, AnswerForm::Elicitation), tool, std::move(input),
            std::move(decision), std::nullopt };
        return { std::move(ask) };
    }
    return { run::outcome::Send { refusal(id) } };
}

// Gives one verdict for the whole patch, the strictest of its paths: any refusal wins, then a
// question about a place outside, then a plain edit question. Even if the policy allows each
// write, the result is still a question.
policy::Decision CodexReader::file_change_decision(const Value& params) const
{
    const Value* grant = field(params, "grantRoot");
    // A request for a folder is refused before the paths are looked at, even if they all lie
    // inside the project.
    if (grant && !grant->is_null())
        return policy::Refuse { grant_refused };
    auto item = text_field(params, "itemId");
    auto stored = item ? m_file_changes.find(*item) : m_file_changes.end();
    // An unknown item, a value that is not a list and an empty list all leave no path to judge.
    if (stored == m_file_changes.end() || !stored->second.is_array() || stored->second.empty())
        return policy::Refuse { unplaced_change };
    std::optional<policy::Ask> outside;
    for (const auto& change : stored->second) {
        auto path = text_field(change, "path");
        if (!path)
            return policy::Refuse { unplaced_change };
        std::vector<std::string> paths { *path };
        // A move touches two places, so the old and the new path are both judged. Checking the
        // first alone would let a file leave the project unnoticed.
        if (auto moved = text_field(field_or_null(change, "kind"), "move_path"))
            paths.push_back(*moved);
        for (const auto& target : paths) {
            auto decision = m_policy("Write", Value { { "file_path", target } }, m_project);
            if (auto* refused = std::get_if<policy::Refuse>(&decision))
                return *refused;
            // Keeps the first outside question and goes on looping, since a later path may still
            // be refused. With "/p/a.md", "/q/b.md" and a move to "/r/c.md", each folder outside,
            // the question names the target for "/q/b.md".
            if (auto* ask = std::get_if<policy::Ask>(&decision); ask && ask->kind == "outside" && !outside)
                outside = *ask;
        }
    }
    if (outside)
        return policy::Ask { "outside", outside->target };
    return policy::Ask { "edit", std::nullopt };
}

std::vector<run::Outcome> CodexReader::turn_known(const std::string& turn)
{
    // An id heard before the thread is known is dropped, not stored, so a later one can still be
    // taken.
    if (m_turn || !m_thread)
        return {};
    m_turn = turn;
    return { run::outcome::Interrupt { interrupt_line(*m_thread, turn) } };
}

// The session id is empty when the failure comes before the thread answer was accepted.
std::vector<run::Outcome> CodexReader::failed(std::string message) const
{
    return { as_event(run::event::Result { false, "error", std::move(message), m_thread }) };
}

Value step_summary(const Value& input) { return codex_shown_input(input, true); }

Value approval_input(const Value& input) { return codex_shown_input(input, false); }

Value describe(const Value& input, run::Description how)
{
    return how == run::Description::Summary ? step_summary(input) : approval_input(input);
}

}

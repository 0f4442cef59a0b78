// Building the lines written to a Codex server.
#include "agent/adapters/codex/codex_lines.h"

#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

namespace pellam_agent::codex {

using ampora::json::Value;

const std::string_view instructions_paragraph
    = "Reading files inside this folder needs no permission when you run one plain command at a time with plain "
      "paths: cat, head, tail, wc, nl, ls, pwd, sed -n 'START,ENDp' FILE, and grep on files. Search with rg, always "
      "with --no-config --no-ignore --iglob '!.pellam' (for example: rg -n --no-config --no-ignore --iglob "
      "'!.pellam' 'revenue' .). Everything else (other commands, pipes, changes to files, anything outside this "
      "folder, Pellam's own .pellam folder) is put to the person first.";

namespace {

constexpr std::string_view ask_for_everything = "untrusted";

// Effort names are short lower-case words; anything else is left to the server's default.
bool plain_effort(std::string_view effort)
{
    if (effort.empty() || effort.size() > 16)
        return false;
    for (char c : effort) {
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

std::string sorted_line(const Value& message) { return ampora::json::write_sorted(message); }

}

std::string developer_instructions(std::string_view system_prompt)
{
    std::string whole = std::string(system_prompt) + "\n\n" + std::string(instructions_paragraph);
    return std::string(ampora::text::trim_white_space(whole));
}

std::string request(uint64_t id, std::string_view method, const Value& params)
{
    return sorted_line(Value { { "id", id }, { "jsonrpc", "2.0" }, { "method", method }, { "params", params } });
}

std::string initialize_line()
{
    return request(initialize_id, "initialize",
        Value { { "clientInfo", { { "name", "pellam" }, { "title", "Pellam" }, { "version", "0.1.0" } } } });
}

std::string initialized_line() { return sorted_line(Value { { "jsonrpc", "2.0" }, { "method", "initialized" } }); }

std::string thread_line(const std::optional<std::string>& resume, const std::filesystem::path& working_folder,
    std::string_view instructions, const std::optional<std::string>& model)
{
    Value params { { "approvalPolicy", ask_for_everything }, { "approvalsReviewer", "user" },
        { "cwd", ampora::utf8::lossy(working_folder.native()) }, { "developerInstructions", instructions } };
    if (model) {
        auto trimmed = ampora::text::trim_white_space(*model);
        if (!trimmed.empty())
            params["model"] = trimmed;
    }
    params["sandbox"] = "danger-full-access";
    if (resume)
        params["threadId"] = *resume;
    return request(thread_id, resume ? "thread/resume" : "thread/start", params);
}

std::string turn_line(std::string_view thread, std::string_view prompt, const std::optional<std::string>& effort,
    const std::vector<std::string>& images)
{
    Value input = Value::array({ Value { { "text", prompt }, { "type", "text" } } });
    for (const auto& image : images)
        input.push_back(Value { { "type", "image" }, { "url", "data:image/png;base64," + image } });
    Value params { { "approvalPolicy", ask_for_everything }, { "approvalsReviewer", "user" } };
    if (effort && plain_effort(*effort))
        params["effort"] = *effort;
    params["input"] = std::move(input);
    params["summary"] = "auto";
    params["threadId"] = thread;
    return request(turn_id, "turn/start", params);
}

std::string interrupt_line(std::string_view thread, std::string_view turn)
{
    return request(interrupt_id, "turn/interrupt", Value { { "threadId", thread }, { "turnId", turn } });
}

std::string key_sign_in_line(std::string_view api_key)
{
    return request(key_sign_in_id, "account/login/start", Value { { "apiKey", api_key }, { "type", "apiKey" } });
}

std::string layers_line(const std::filesystem::path& working_folder)
{
    return request(layers_id, "config/read",
        Value { { "cwd", ampora::utf8::lossy(working_folder.native()) }, { "includeLayers", true } });
}

std::string answer(const Value& id, AnswerForm form, bool accept)
{
    const char* member = form == AnswerForm::Elicitation ? "action" : "decision";
    return sorted_line(
        Value { { "id", id }, { "jsonrpc", "2.0" }, { "result", { { member, accept ? "accept" : "decline" } } } });
}

std::string permissions_answer(const Value& id)
{
    return sorted_line(Value { { "id", id }, { "jsonrpc", "2.0" },
        { "result", { { "permissions", Value::object() }, { "scope", "turn" } } } });
}

std::string refusal(const Value& id)
{
    return sorted_line(
        Value { { "error", { { "code", -32601 }, { "message", "Pellam does not handle this request." } } },
            { "id", id }, { "jsonrpc", "2.0" } });
}

}

// The reader of one Codex turn: it drives the conversation as the server's answers arrive, turns
// notifications into run events and approval requests into decided permission questions. It never
// writes and never waits; the host carries out its outcomes in order.
#pragma once

#include "agent/permissions/decision.h"
#include "agent/programs/program_reader.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::codex {

// The permission policy's verdict on one tool request in the project.
using PolicyJudge = std::function<policy::Decision(
    const std::string& tool, const ampora::json::Value& input, const std::filesystem::path& project)>;
// The verdict on one shell command Codex asks to run in `cwd`.
using CommandJudge = std::function<policy::Decision(std::string_view command, std::string_view cwd)>;

class CodexReader final : public run::Reader {
public:
    CodexReader(std::filesystem::path project_folder, std::string prompt, std::string thread_line, PolicyJudge policy,
        CommandJudge commands);

    void set_images(std::vector<std::string> images) { m_images = std::move(images); }
    void set_effort(std::optional<std::string> effort) { m_effort = std::move(effort); }
    void set_api_key(std::optional<std::string> key) { m_api_key = std::move(key); }

    std::vector<run::Outcome> read(std::string_view line) override;

    // The interrupt line, once, when the thread is known and this is the first turn id heard.
    std::vector<run::Outcome> turn_known(const std::string& turn);
    // One failed result carrying `message`.
    std::vector<run::Outcome> failed(std::string message) const;

private:
    std::vector<run::Outcome> on_answer(uint64_t id, const ampora::json::Value& message);
    std::vector<run::Outcome> on_notification(const std::string& method, const ampora::json::Value& params);
    std::vector<run::Outcome> on_request(
        const std::string& method, const ampora::json::Value& id, const ampora::json::Value& params);
    std::vector<run::Outcome> on_item_started(const ampora::json::Value& item);
    std::vector<run::Outcome> on_item_completed(const ampora::json::Value& item);
    std::vector<run::Outcome> on_turn_completed(const ampora::json::Value& params) const;
    policy::Decision file_change_decision(const ampora::json::Value& params) const;

    std::filesystem::path m_project;
    std::string m_prompt;
    std::optional<std::string> m_thread_line;
    // Sent once Codex has confirmed that no project layer is in force.
    std::optional<std::string> m_turn_line;
    PolicyJudge m_policy;
    CommandJudge m_commands;
    std::vector<std::string> m_images;
    std::optional<std::string> m_effort;
    std::optional<std::string> m_api_key;
    std::optional<std::string> m_thread;
    std::optional<std::string> m_turn;
    std::optional<std::string> m_last_text;
    std::optional<std::string> m_last_error;
    std::map<std::string, ampora::json::Value> m_file_changes;
    std::set<std::string> m_open_steps;
};

// The input shown for a step: the known members, texts cut to 600 characters, 50 changes at most.
[[nodiscard]] ampora::json::Value step_summary(const ampora::json::Value& input);
// The input shown on an approval card: command, cwd and every change, uncut.
[[nodiscard]] ampora::json::Value approval_input(const ampora::json::Value& input);
// Both, as the host's description step asks for them.
[[nodiscard]] ampora::json::Value describe(const ampora::json::Value& input, run::Description how);

}

// Reads Claude Code's output lines into run events and permission requests. One per run, fed one
// line at a time by the run's output task; it never writes anything itself.
#pragma once

#include "agent/programs/program_reader.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellam_agent::claude {

inline constexpr size_t step_summary_length = 600;

// The input shown on a step: the known path, pattern, command and address fields that are texts,
// each cut to step_summary_length characters.
[[nodiscard]] ampora::json::Value step_summary(const ampora::json::Value& input);
// The same fields uncut, for an approval card.
[[nodiscard]] ampora::json::Value approval_input(const ampora::json::Value& input);

struct ReaderOptions {
    // In bash mode the program's sandbox runs Bash without asking, so its steps wait for no answer.
    bool sandboxed_bash = false;
};

class ClaudeReader final : public run::Reader {
public:
    ClaudeReader() = default;
    explicit ClaudeReader(ReaderOptions options)
        : m_options(options)
    {
    }

    std::vector<run::Outcome> read(std::string_view line) override;

private:
    struct Undecided {
        std::string tool_use_id, tool;
        ampora::json::Value input;
    };
    struct Unmatched {
        std::string tool;
        ampora::json::Value input;
    };

    void stream_event(const ampora::json::Value& line, std::vector<run::Outcome>& out);
    void assistant(const ampora::json::Value& line, std::vector<run::Outcome>& out);
    void tool_results(const ampora::json::Value& line, std::vector<run::Outcome>& out);
    void control_request(const ampora::json::Value& line, std::vector<run::Outcome>& out);
    std::optional<std::string> stream_message(const ampora::json::Value& line) const;
    bool needs_decision(const std::string& tool, const ampora::json::Value& input);
    std::optional<std::string> decided_step(const std::string& tool, const ampora::json::Value& input);

    ReaderOptions m_options;
    std::optional<std::string> m_current_message;
    std::map<std::string, std::vector<uint64_t>> m_block_starts;
    std::map<std::string, uint64_t> m_block_counts;
    std::set<std::string> m_open_tool_uses;
    // Steps announced before their permission request, oldest first.
    std::deque<Undecided> m_undecided;
    // Permission requests that came before their step, oldest first.
    std::deque<Unmatched> m_early_requests;
};

}

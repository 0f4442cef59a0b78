// One turn of an agent program: the record every task of the turn shares, with its events and
// log, its program's input, its approvals and open tool calls, its limits and its stop.
#pragma once

#include "agent/host/credential_redactor.h"
#include "agent/host/event_store.h"
#include "agent/host/host_settings.h"
#include "agent/host/program_input.h"
#include "agent/programs/program_reader.h"
#include "agent/programs/turn_spec.h"
#include "platform/fs/unique_fd.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/semaphore.h"
#include "platform/runtime/watch_value.h"

#include <boost/asio/posix/stream_descriptor.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent {
using Notifier = std::function<void(std::string_view name, const ampora::json::Value& payload)>;
}

namespace pellam_agent::run {

struct ToolAnswer {
    std::string text;
    bool is_error = false;
};

struct PendingCall {
    std::string tool_name;
    ampora::json::Value input;
    // Raised by every page of the run's events: a reader exists.
    std::shared_ptr<ampora::runtime::WakeChannel> pick_up;
    uint64_t seq = 0;
    std::optional<ampora::runtime::OneShot<ToolAnswer>::Sender> answer;
};

struct Settlement {
    bool allowed = false;
    std::string by;
    std::optional<access::ChatGrant> grant;
};

struct PendingApproval {
    std::optional<ampora::runtime::OneShot<Settlement>::Sender> answer;
    std::string tool;
    std::optional<std::string> target;
    std::optional<access::ChatGrant> offered_grant;
    ampora::json::Value shown_input;
    std::string kind;
    uint64_t at_ms = 0;
    bool too_large = false;
};

struct ApprovalView {
    std::string run_id, project_id, approval_id, agent, tool;
    ampora::json::Value input;
    bool too_large = false;
    std::string reason;
    std::optional<std::string> target;
    std::optional<access::ChatGrant> grant;
    std::optional<std::string> thread_id;
    uint64_t at_ms = 0, expires_at_ms = 0;

    ampora::json::Value to_json() const;
};

struct OpenCall {
    std::string call_id, tool_name;
    ampora::json::Value input;
    uint64_t seq = 0;
};

struct EventPage {
    std::vector<AgentEvent> events;
    std::vector<OpenCall> calls;
    bool ended = false;
};

// What the program reported as its result, if anything.
enum class TurnOutcome { None, Ok, Failed };

// The sentences of a run ended by a fault of its program rather than by the program itself.
inline constexpr std::string_view line_too_long_detail = "The agent program wrote an output line longer than 64 MiB.";
inline constexpr std::string_view unallowed_step_detail = "The agent program ran a tool that Pellam had not allowed.";
inline constexpr std::string_view credential_refusal = "A tool request contained a provider credential.";
inline constexpr std::string_view person_refusal
    = "The person did not allow this step. Continue without it, or say what you would need.";

class Run : public std::enable_shared_from_this<Run> {
public:
    // Creates the owner-only agent folders, opens the log (a run without one keeps its events
    // in memory) and builds the run. Fails with "io: ..." when a folder cannot be made.
    [[nodiscard]] static ampora::Result<std::shared_ptr<Run>> reserve(TurnSpec spec,
        const std::filesystem::path& data_folder, std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> approvals,
        Notifier notifier, std::shared_ptr<const HostSettings> settings);

    const std::string& id() const { return m_id; }
    const std::string& project() const { return m_project; }
    const std::filesystem::path& working_folder() const { return m_working_folder; }
    const std::vector<ToolSpec>& tool_specs() const { return m_tool_specs; }
    const std::filesystem::path& config_path() const { return m_config_path; }
    const std::filesystem::path& codex_home() const { return m_codex_home; }
    Harness harness() const { return m_harness; }

    // Events (run_events.cpp). A held log line waits for the next line (or the run's end), so that
    // two events close together reach the log in one write.
    enum class LogLine { Written, Held };
    uint64_t push(EventKind kind, LogLine line = LogLine::Written);
    EventPage page(uint64_t after);
    // The number of events stored so far, and a wait of at most `limit` (none: no limit) until there
    // are more than `stored`.
    uint64_t stored();
    boost::asio::awaitable<void> wait_for_event(uint64_t stored, std::optional<std::chrono::nanoseconds> limit);
    void set_redactor(process::CredentialRedactor redactor);
    bool includes_credential(
        const std::string& tool, const ampora::json::Value& input, const std::optional<std::string>& extra);

    // Lifecycle (run_lifecycle.cpp).
    void stop(std::string_view reason);
    bool stop_requested();
    void signal(int signal);
    void end_group_soon();
    uint64_t end_unstarted();
    void revoke();
    bool ended_long_ago();
    bool waiting_on_someone();
    void heard();
    void asking(bool begin);
    std::chrono::nanoseconds time_asking();
    void announce(std::string_view kind);
    bool exited() const { return m_exit.get(); }
    // The fault sentence that becomes the ended detail; the first one counts.
    void fault(std::string_view detail);

    // Launch records.
    void set_process_group(pid_t group);
    void set_input(ampora::fs::UniqueFd input);
    void set_bearer(std::string token);
    void set_interrupt_line(std::optional<std::string> line);
    void set_describer(Describer describe) { m_describe = std::move(describe); }
    using ErrorExplainer = std::function<std::optional<std::string>(std::string_view)>;
    // Set before the output is watched.
    void set_error_explainer(ErrorExplainer explain) { m_explain_error = std::move(explain); }
    void set_after_exit(std::function<void()> after_exit) { m_after_exit = std::move(after_exit); }
    bool bearer_matches(std::string_view presented);

    // Program input and output (run_io.cpp).
    boost::asio::awaitable<bool> write_line(std::string line);
    // The opening lines, each within the one deadline; false when not all were written.
    boost::asio::awaitable<bool> write_opening(std::vector<std::string> lines, std::chrono::nanoseconds limit);
    boost::asio::awaitable<void> close_input();
    void watch_output(
        ampora::fs::UniqueFd output, ampora::fs::UniqueFd error, std::unique_ptr<Reader> reader, bool keep_error_tail);
    void watch_exit(pid_t pid, ampora::fs::UniqueFd pidfd);
    void watch_limits();
    boost::asio::awaitable<void> turn_event(EventKind kind);

    // Approvals (run_approvals.cpp).
    boost::asio::awaitable<void> permission(outcome::Permission request);
    [[nodiscard]] ampora::Result<void> answer_approval(const std::string& approval_id, bool allow, bool remember);
    std::vector<ApprovalView> approvals();
    ampora::json::Value described(const ampora::json::Value& input, Description how) const;

    // The open-call table of tool calls handed on to the application.
    void open_call(std::string call_id, PendingCall call);
    void close_call(const std::string& call_id);

    Run(TurnSpec spec, const std::filesystem::path& data_folder,
        std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> approvals, Notifier notifier,
        std::shared_ptr<const HostSettings> settings);
    ~Run();

private:
    // A gated step's decision: none asked for yet, asked of Ampora, or answered.
    enum class Gate { Unasked, Asked, Answered };

    struct State {
        process::CredentialRedactor redactor;
        EventStore events;
        std::string error_tail;
        // The sentence for a known failure the program reported on its standard error.
        std::optional<std::string> explained_error;
        std::chrono::nanoseconds asking_total {};
        std::chrono::steady_clock::time_point last_heard;
        std::optional<std::chrono::steady_clock::time_point> ended_at;
        std::optional<std::chrono::steady_clock::time_point> asking_since;
        std::map<std::string, PendingCall> calls;
        std::map<std::string, PendingApproval> approvals;
        std::optional<std::string> stop_reason;
        uint64_t asking_depth = 0;
        ampora::fs::UniqueFd log;
        // A failed or short write leaves a partial line: the next line starts on its own.
        bool log_line_open = false;
        // The line being written, kept so its room serves the next line too; while lines are held,
        // every line not yet written.
        std::string log_buffer;
        bool log_held = false;
        // Readers waiting for the next event, woken by it under the lock that stores it.
        std::vector<std::shared_ptr<ampora::runtime::WakeChannel>> event_waiters;
        bool closed = false;
        TurnOutcome outcome = TurnOutcome::None;
        std::optional<std::string> fault;
        // Steps that wait for their decision, and how far the decision got.
        std::map<std::string, Gate> gated_steps;
    };

    struct TakenSlots;
    static TakenSlots take_slots(State& state);
    std::chrono::steady_clock::time_point steady_now() const { return m_settings->clock->steady_now(); }
    uint64_t now_ms() const;
    void spawn(boost::asio::awaitable<void> task);
    boost::asio::awaitable<void> output_watcher(ampora::fs::UniqueFd output, std::unique_ptr<Reader> reader);
    boost::asio::awaitable<void> error_watcher(ampora::fs::UniqueFd error, bool keep_tail);
    void explain_error_lines(std::string& line, std::string_view chunk);
    boost::asio::awaitable<void> exit_watcher(pid_t pid, ampora::fs::UniqueFd pidfd);
    boost::asio::awaitable<void> limits_watcher();
    boost::asio::awaitable<void> carry_out(run::Outcome&& next);
    boost::asio::awaitable<void> approval_waiter(std::string approval_id,
        ampora::runtime::OneShot<Settlement>::Receiver receiver, Reply reply, ampora::json::Value input,
        std::optional<std::string> decides_step);
    boost::asio::awaitable<void> answer(const Reply& reply, bool allowed, const ampora::json::Value& input,
        std::string_view message, const std::optional<std::string>& decides_step);
    void mark_gate(const std::string& step, Gate reached);
    void check_step_done(const EventKind& kind);
    void end_group_after_exit();
    void redact(EventKind& kind, const process::CredentialRedactor& redactor) const;
    void write_log_line(State& state, const AgentEvent& event, LogLine line);
    static void write_log(State& state);

    std::shared_ptr<const HostSettings> m_settings;
    std::string m_id;
    std::string m_project;
    std::filesystem::path m_working_folder;
    std::vector<ToolSpec> m_tool_specs;
    std::filesystem::path m_config_path;
    std::filesystem::path m_codex_home;
    std::optional<std::string> m_thread;
    std::chrono::steady_clock::time_point m_started;
    Harness m_harness;
    ampora::runtime::WatchValue<bool> m_exit { false };
    // The program's output streams still being read; its end waits for them, so its last lines count.
    ampora::runtime::WatchValue<int> m_open_streams { 0 };
    std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> m_approval_changes;
    Notifier m_notifier;
    Describer m_describe;
    ErrorExplainer m_explain_error;
    std::function<void()> m_after_exit;

    std::mutex m_access_mutex;
    AccessMode m_access;
    std::vector<access::ChatGrant> m_grants;
    std::mutex m_token_mutex;
    std::optional<std::string> m_bearer;
    std::mutex m_group_mutex;
    std::optional<pid_t> m_group;
    std::mutex m_interrupt_mutex;
    std::optional<std::string> m_interrupt_line;
    std::shared_ptr<ProgramInput> m_input = std::make_shared<ProgramInput>();

    std::mutex m_state_mutex;
    State m_state;
};

}

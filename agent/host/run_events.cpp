// A run's reservation, its events (push, redaction, the log line, pages) and its launch records.
#include "agent/host/run.h"

#include "agent/programs/agent_error.h"
#include "platform/runtime/runtime.h"
#include "platform/text/utf8.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellam_agent::run {

namespace json = ampora::json;
namespace fsys = std::filesystem;

namespace {

// Creates the folder and any missing parents, then closes it to other users. The mode is set
// separately because creation follows the umask and leaves an existing folder as it was; parents
// keep their own mode.
ampora::Result<void> make_private_folder(const fsys::path& folder)
{
    std::error_code error;
    fsys::create_directories(folder, error);
    if (error)
        return agent_fail(AgentErrorKind::Io, error.message());
    while (::chmod(folder.c_str(), 0700) != 0) {
        // Only an interrupted call is tried again; another error ends the loop with an Io failure.
        if (errno != EINTR)
            return agent_fail(AgentErrorKind::Io, system_text(errno));
    }
    return {};
}

uint64_t count_characters(std::string_view text)
{
    uint64_t count = 0;
    for (size_t at = 0; at < text.size(); ++count) {
        // An ASCII byte is one character, as the decoder would take it, without the call.
        if (static_cast<unsigned char>(text[at]) < 0x80)
            ++at;
        else
            (void)ampora::utf8::next(text, at);
    }
    return count;
}

}

// Members are initialised in the order the class declares them, so m_settings has to stand before
// m_started, which reads its clock. The run id is copied, not moved, because the config path is
// built from it as well.
Run::Run(TurnSpec spec, const fsys::path& data_folder, std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> approvals,
    Notifier notifier, std::shared_ptr<const HostSettings> settings)
    : m_settings(std::move(settings))
    , m_id(spec.run_id)
    , m_project(spec.project)
    , m_working_folder(spec.working_folder)
    , m_tool_specs(std::move(spec.tool_specs))
    , m_config_path(data_folder / "agent" / "mcp" / (spec.run_id + ".json"))
    , m_codex_home(data_folder / "agent" / "codex-home")
    , m_thread(spec.thread)
    , m_started(m_settings->clock->steady_now())
    , m_harness(spec.harness)
    , m_approval_changes(std::move(approvals))
    , m_notifier(std::move(notifier))
    , m_access(spec.access)
    , m_grants(std::move(spec.grants))
{
    // Gives last_heard a real time before the first event or output arrives.
    m_state.last_heard = m_started;
}

// A line still held goes out with the run rather than being lost.
Run::~Run()
{
    // No lock is needed: the last owner has let go, so nobody else can reach the state.
    if (m_state.log_held && m_state.log)
        write_log(m_state);
}

// Prepares the folders and the log, then builds the run. A folder that can't be made private fails
// the reservation; a log that can't be opened does not, and push tests the log before each write.
ampora::Result<std::shared_ptr<Run>> Run::reserve(TurnSpec spec, const fsys::path& data_folder,
    std::shared_ptr<ampora::runtime::WatchValue<uint64_t>> approvals, Notifier notifier,
    std::shared_ptr<const HostSettings> settings)
{
    // A program that closes its input must give us an error to act on, not end this process.
    static std::once_flag pipes_quiet;
    // The signal setting holds for the whole process, so one call serves all runs. A write to a
    // closed pipe then fails with EPIPE.
    std::call_once(pipes_quiet, [] { ::signal(SIGPIPE, SIG_IGN); });

    TRY(make_private_folder(data_folder / "agent" / "runs"));
    TRY(make_private_folder(data_folder / "agent" / "mcp"));
    // Built before spec is moved into the run, as it needs the run id.
    auto log_path = data_folder / "agent" / "runs" / (spec.run_id + ".jsonl");
    // Appending keeps lines already in a log of the same id, and close-on-exec keeps the
    // descriptor out of programs started later. The mode counts only when the file is created.
    ampora::fs::UniqueFd log(::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    auto run = std::make_shared<Run>(
        std::move(spec), data_folder, std::move(approvals), std::move(notifier), std::move(settings));
    run->m_state.log = std::move(log);
    return run;
}

uint64_t Run::now_ms() const
{
    auto since = m_settings->clock->now().time_since_epoch();
    // A clock set before 1970 gives 0, as a negative count cast to unsigned would become a huge
    // time.
    if (since.count() < 0)
        return 0;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Run::spawn(boost::asio::awaitable<void> task) { ampora::runtime::spawn(std::move(task)); }

// Rewrites an event in place before it is stored. Text fields are redacted piece by piece, while
// tool inputs are replaced whole. Must be called with m_state_mutex held, since the redactor
// belongs to the state.
void Run::redact(EventKind& kind, const process::CredentialRedactor& redactor) const
{
    auto text = [&](std::string& value) { redactor.display_text(value); };
    auto maybe = [&](std::optional<std::string>& value) {
        if (value)
            redactor.display_text(*value);
    };
    auto input = [&](json::Value& value) {
        // One match anywhere in the value costs the whole input, so no part of its structure is
        // kept.
        if (redactor.contains_value(value))
            value = json::Value { { "detail", "[redacted]" } };
    };
    bool credentials = redactor.holds_credentials();
    // An event kind with no branch here passes unchanged, so a new kind carrying text from the
    // program needs one.
    std::visit(
        [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Started>) {
                text(e.session_id);
                maybe(e.model);
            } else if constexpr (std::is_same_v<E, event::TextDelta>) {
                text(e.block);
                // With credentials held, the delta is left as it is because its text is dropped
                // after the visit.
                if (!credentials)
                    text(e.delta);
            } else if constexpr (std::is_same_v<E, event::TextProgress>) {
                text(e.block);
            } else if constexpr (std::is_same_v<E, event::Text>) {
                text(e.block);
                text(e.text);
            } else if constexpr (std::is_same_v<E, event::ReasoningSummary>) {
                text(e.block);
                // A credential split over two pieces would match in neither, so a reasoning piece
                // is emptied; a complete summary is redacted as usual.
                if (e.delta && credentials)
                    e.text.clear();
                else
                    text(e.text);
            } else if constexpr (std::is_same_v<E, event::Step>) {
                text(e.tool_use_id);
                text(e.tool);
                input(e.input);
            } else if constexpr (std::is_same_v<E, event::StepDone>) {
                text(e.tool_use_id);
                maybe(e.output);
            } else if constexpr (
                std::is_same_v<E,
                    event::
                        Approval> || std::is_same_v<E, event::StepNarrowed> || std::is_same_v<E, event::StepAllowed>) {
                text(e.tool);
                input(e.input);
            } else if constexpr (std::is_same_v<E, event::PellamCall>) {
                text(e.tool_name);
                input(e.input);
            } else if constexpr (std::is_same_v<E, event::Result>) {
                text(e.subtype);
                maybe(e.text);
                maybe(e.session_id);
            } else if constexpr (std::is_same_v<E, event::Ended>) {
                maybe(e.detail);
            }
        },
        kind);
    // With a provider credential known, reply pieces survive only as character counts.
    if (auto* delta = std::get_if<event::TextDelta>(&kind); delta && credentials)
        kind = event::TextProgress { std::move(delta->block), count_characters(delta->delta) };
}

// Adds one line to the buffer and writes it out unless it is to be held. Two held lines followed
// by an ordinary one leave in a single write, in order. The caller holds the state lock.
void Run::write_log_line(State& state, const AgentEvent& event, LogLine held)
{
    std::string& line = state.log_buffer;
    // While lines are held, the buffer must be kept and already has any leading newline it needs.
    if (!state.log_held) {
        line.clear();
        // A line cut short by a failed write is ended first, so this line stands on its own.
        if (state.log_line_open)
            line += '\n';
    }
    append_event_line(line, event);
    line += '\n';
    state.log_held = held == LogLine::Held;
    if (!state.log_held)
        write_log(state);
}

// Makes one attempt and never repeats it. If 80 of 120 bytes are taken, or the call returns -1,
// the line counts as open and the next one starts with a newline. The buffer is cleared by the
// next write_log_line.
void Run::write_log(State& state)
{
    const std::string& lines = state.log_buffer;
    ssize_t written = ::write(state.log.get(), lines.data(), lines.size());
    state.log_line_open = written != static_cast<ssize_t>(lines.size());
    state.log_held = false;
}

// The one way into the event list: redact, shorten, store, log, then wake the waiters. Returns the
// event's number, or the count already stored when the run is closed and the event is dropped.
uint64_t Run::push(EventKind kind, LogLine line)
{
    uint64_t seq = 0;
    bool ended = false;
    bool call = false;
    std::vector<std::shared_ptr<ampora::runtime::WakeChannel>> woken;
    {
        std::lock_guard lock(m_state_mutex);
        auto& state = m_state;
        if (state.closed)
            return state.events.size();
        // Redaction comes before the shortening below, since a credential cut through at the limit
        // would no longer be recognised. Store, log and pages all get the redacted form.
        if (!state.redactor.empty())
            redact(kind, state.redactor);
        if (auto* done = std::get_if<event::StepDone>(&kind); done && done->output) {
            // An output of 1800 characters stays whole; one of 1801 keeps 1800 and gains an
            // ellipsis. The kept view points into the output itself, so it is copied before the
            // assignment.
            auto kept = ampora::utf8::first_code_points(*done->output, 1800);
            if (kept.size() < done->output->size()) {
                done->output = std::string(kept) + "\u2026";
            }
        }
        // Numbers start at 1, so the last number equals the count of stored events.
        seq = state.events.size() + 1;
        // Stored in its place first, then written from there: the event is never moved again.
        const AgentEvent& event = state.events.emplace(seq, now_ms(), std::move(kind));
        if (state.log)
            write_log_line(state, event, line);
        ended = std::holds_alternative<event::Ended>(event.kind);
        call = std::holds_alternative<event::PellamCall>(event.kind);
        state.last_heard = steady_now();
        // The Ended event has been stored and logged by now. Setting closed in the same locked
        // step makes it the last event; the log and the known credentials are then let go.
        if (ended) {
            state.closed = true;
            state.ended_at = state.last_heard;
            state.log.reset();
            state.redactor.clear();
        }
        // Each waiter is woken once and must register again. The swap lets them be raised, and the
        // announcements made, outside the lock.
        woken.swap(state.event_waiters);
    }
    for (auto& waiter : woken)
        waiter->raise();
    if (ended)
        announce("ended");
    else if (call)
        announce("pellam-call");
    return seq;
}

// Gives the events after number `after` along with the calls still open. With five stored, 3
// yields events 4 and 5, and 9 is brought down to 5 and yields none.
EventPage Run::page(uint64_t after)
{
    EventPage page;
    std::lock_guard lock(m_state_mutex);
    auto start = std::min<uint64_t>(after, m_state.events.size());
    m_state.events.copy_from(start, page.events);
    for (auto& [id, call] : m_state.calls) {
        // Listing a call signals its pick-up. The call appears on each further page until
        // close_call removes it.
        call.pick_up->raise();
        page.calls.push_back({ id, call.tool_name, call.input, call.seq });
    }
    // Read under the same lock as the events, so a page marked ended was taken with the final
    // event already stored.
    page.ended = m_state.closed;
    return page;
}

// The count to hand to wait_for_event, and also the number of the last event.
uint64_t Run::stored()
{
    std::lock_guard lock(m_state_mutex);
    return m_state.events.size();
}

// Returns at once if the count differs from the caller's. It doesn't say whether an event or the
// limit ended the wait, so the caller has to read the events again.
boost::asio::awaitable<void> Run::wait_for_event(uint64_t stored, std::optional<std::chrono::nanoseconds> limit)
{
    auto channel = std::make_shared<ampora::runtime::WakeChannel>();
    {
        // Checked and registered under the lock that stores events, so no event slips between.
        std::lock_guard lock(m_state_mutex);
        if (m_state.events.size() != stored)
            co_return;
        m_state.event_waiters.push_back(channel);
    }
    if (!co_await ampora::runtime::WakeChannel::wait(channel, limit)) {
        // On a timeout the channel is still in the list and is taken out here; on a wake, push has
        // already emptied the list.
        std::lock_guard lock(m_state_mutex);
        std::erase(m_state.event_waiters, channel);
    }
}

// Applies to events pushed from now on; those already stored are not gone over again.
void Run::set_redactor(process::CredentialRedactor redactor)
{
    std::lock_guard lock(m_state_mutex);
    m_state.redactor = std::move(redactor);
}

bool Run::includes_credential(
    const std::string& tool, const json::Value& input, const std::optional<std::string>& extra)
{
    // The lock is needed because set_redactor replaces the redactor and the Ended event clears it.
    std::lock_guard lock(m_state_mutex);
    const auto& redactor = m_state.redactor;
    return redactor.contains(tool) || redactor.contains_value(input) || (extra && redactor.contains(*extra));
}

void Run::set_process_group(pid_t group)
{
    std::lock_guard lock(m_group_mutex);
    m_group = group;
}

void Run::set_input(ampora::fs::UniqueFd input)
{
    // Sets the pipe without the lock the writers take, so it has to come before the first write.
    // The descriptor's ownership passes to the stream.
    m_input->pipe
        = std::make_unique<boost::asio::posix::stream_descriptor>(ampora::runtime::context(), input.release());
}

void Run::set_bearer(std::string token)
{
    std::lock_guard lock(m_token_mutex);
    m_bearer = std::move(token);
}

void Run::set_interrupt_line(std::optional<std::string> line)
{
    std::lock_guard lock(m_interrupt_mutex);
    m_interrupt_line = std::move(line);
}

// Without a token nothing matches. For equal lengths all bytes are compared, so the time taken
// doesn't tell where the first difference lies.
bool Run::bearer_matches(std::string_view presented)
{
    std::lock_guard lock(m_token_mutex);
    if (!m_bearer || m_bearer->size() != presented.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < presented.size(); ++i)
        difference |= static_cast<unsigned char>((*m_bearer)[i] ^ presented[i]);
    return difference == 0;
}

void Run::open_call(std::string call_id, PendingCall call)
{
    std::lock_guard lock(m_state_mutex);
    // A call id used again replaces the earlier call.
    m_state.calls.insert_or_assign(std::move(call_id), std::move(call));
}

void Run::close_call(const std::string& call_id)
{
    std::lock_guard lock(m_state_mutex);
    m_state.calls.erase(call_id);
}

// The target, grant and thread keys are left out when unset, not written as null, so a reader must
// test for them.
json::Value ApprovalView::to_json() const
{
    json::Value out = json::Value::object();
    out["runId"] = run_id;
    out["projectId"] = project_id;
    out["approvalId"] = approval_id;
    out["agent"] = agent;
    out["tool"] = tool;
    out["input"] = input;
    out["tooLarge"] = too_large;
    out["reason"] = reason;
    if (target)
        out["target"] = *target;
    if (grant)
        out["grant"] = access::grant_json(*grant);
    if (thread_id)
        out["threadId"] = *thread_id;
    out["atMs"] = at_ms;
    out["expiresAtMs"] = expires_at_ms;
    return out;
}

}

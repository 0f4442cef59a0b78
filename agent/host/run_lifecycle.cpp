// A run's stop and its escalation, the group signals, the exit and limits watchers, and the
// accounting of time spent waiting on the person.
#include "agent/host/run.h"

#include "agent/host/without_colours.h"
#include "platform/process/stream_child.h"

#include <boost/asio/steady_timer.hpp>

#include <csignal>
#include <sys/wait.h>

namespace pellam_agent::run {

namespace {

// The timer lives in the coroutine's frame, so it outlasts the suspension. An aborted wait comes
// out as an exception, because use_awaitable turns error codes into throws.
boost::asio::awaitable<void> sleep_for(std::chrono::nanoseconds wait)
{
    boost::asio::steady_timer timer(ampora::runtime::context());
    timer.expires_after(wait);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

bool is_true(bool value) { return value; }

bool all_read(int open_streams) { return open_streams <= 0; }

}

// The answer slots of every open call and approval, taken out: whoever holds them settles.
struct Run::TakenSlots {
    // Move-only ends of one-shot channels: a sender that sits here is gone from the run's state,
    // so nobody else can answer it.
    std::vector<ampora::runtime::OneShot<ToolAnswer>::Sender> calls;
    std::vector<ampora::runtime::OneShot<Settlement>::Sender> approvals;

    // Calls get "The answer was stopped." as an error; approvals are refused by "stopped".
    void settle_stopped()
    {
        for (auto& call : calls)
            call.send({ "The answer was stopped.", true });
        for (auto& approval : approvals)
            approval.send({ false, "stopped", std::nullopt });
    }
};

// Call with m_state_mutex held. The exchange leaves an empty slot behind, so a second taker finds
// nothing and no caller is answered twice. The map entries themselves stay, which means
// waiting_on_someone still counts them.
Run::TakenSlots Run::take_slots(State& state)
{
    TakenSlots taken;
    for (auto& [id, call] : state.calls) {
        if (call.answer)
            taken.calls.push_back(std::move(*std::exchange(call.answer, std::nullopt)));
    }
    for (auto& [id, approval] : state.approvals) {
        if (approval.answer)
            taken.approvals.push_back(std::move(*std::exchange(approval.answer, std::nullopt)));
    }
    return taken;
}

void Run::stop(std::string_view reason)
{
    // Declared outside the lock so that the waiting callers are answered after m_state_mutex is
    // released.
    TakenSlots taken;
    {
        std::lock_guard lock(m_state_mutex);
        // The first reason wins. Returning here also keeps a repeated stop from starting a second
        // interrupt and a second escalation.
        if (m_state.closed || m_state.stop_reason)
            return;
        m_state.stop_reason = std::string(reason);
        taken = take_slots(m_state);
    }
    // The token goes before the answers are sent: a caller woken by its error can no longer get a
    // request accepted with it.
    revoke();
    taken.settle_stopped();
    {
        std::lock_guard lock(m_group_mutex);
        // With no group there is nothing to interrupt or signal. If the program is still being
        // launched, AgentHost::launch sees the stop reason after it has set the group, and ends
        // the program itself.
        if (!m_group)
            return;
    }
    std::optional<std::string> interrupt;
    {
        std::lock_guard lock(m_interrupt_mutex);
        interrupt = m_interrupt_line;
    }
    auto self = shared_from_this();
    // Two coroutines now run side by side: this one asks the program to stop through its input,
    // the next one signals the group if asking does not help.
    spawn([](std::shared_ptr<Run> run, std::optional<std::string> line) -> boost::asio::awaitable<void> {
        auto input = run->m_input;
        // Measured before the lock is awaited, so time spent queueing behind another writer counts
        // against interrupt_wait.
        auto deadline = std::chrono::steady_clock::now() + run->m_settings->interrupt_wait;
        auto permit = co_await input->lock.acquire();
        // Too late: the escalation has taken over.
        if (std::chrono::steady_clock::now() > deadline)
            co_return;
        // Without an interrupt line the pipe is dropped instead. The permit is held until the
        // coroutine ends, so the line cannot mix with the bytes of another writer that takes the
        // same lock.
        if (line && input->pipe) {
            std::string bytes = *line + "\n";
            (void)co_await write_input(*input, bytes, std::nullopt);
        } else {
            input->pipe.reset();
        }
    }(self, std::move(interrupt)));
    // wait_until gives true as soon as the exit is known and false when the time runs out. SIGKILL
    // therefore comes term_after_stop plus kill_after_term after the stop, and an exit in either
    // wait ends the escalation.
    spawn([](std::shared_ptr<Run> run) -> boost::asio::awaitable<void> {
        if (co_await run->m_exit.wait_until(is_true, run->m_settings->term_after_stop))
            co_return;
        run->signal(SIGTERM);
        if (co_await run->m_exit.wait_until(is_true, run->m_settings->kill_after_term))
            co_return;
        run->signal(SIGKILL);
    }(self));
}

bool Run::stop_requested()
{
    std::lock_guard lock(m_state_mutex);
    return m_state.stop_reason.has_value();
}

// Keeps the first fault, and none once the run is closed. The inner block must end before stop,
// which locks m_state_mutex itself. The word "exited" matters: exit_watcher lets a failure the
// program reported override that reason and no other.
void Run::fault(std::string_view detail)
{
    {
        std::lock_guard lock(m_state_mutex);
        if (!m_state.fault && !m_state.closed)
            m_state.fault = std::string(detail);
    }
    stop("exited");
}

// The mutex is held during the signal so that end_group_after_exit cannot clear the group between
// the test and the call. Once cleared, this does nothing, which matters because the system may
// give the number to another group.
void Run::signal(int signal)
{
    std::lock_guard lock(m_group_mutex);
    if (m_group)
        ampora::process::signal_group(*m_group, signal);
}

// For a stop that came in during the launch: SIGTERM goes out at once, and SIGKILL follows only if
// the exit is not seen within end_soon.
void Run::end_group_soon()
{
    signal(SIGTERM);
    spawn([](std::shared_ptr<Run> run) -> boost::asio::awaitable<void> {
        if (!co_await run->m_exit.wait_until(is_true, run->m_settings->end_soon))
            run->signal(SIGKILL);
    }(shared_from_this()));
}

// The program itself is gone, but children in its group may remain. m_exit is already true here
// and says nothing about them, so the wait is a plain sleep and SIGKILL is sent regardless.
// Clearing the group afterwards turns later signals into no-ops.
void Run::end_group_after_exit()
{
    signal(SIGTERM);
    spawn([](std::shared_ptr<Run> run) -> boost::asio::awaitable<void> {
        co_await sleep_for(run->m_settings->kill_after_exit);
        run->signal(SIGKILL);
        std::lock_guard lock(run->m_group_mutex);
        run->m_group.reset();
    }(shared_from_this()));
}

// Closes a run whose program was not spawned. Setting m_exit releases whoever waits for an exit,
// and the event carries no exit code. The reason is the recorded one, or "stopped" if there is
// none.
uint64_t Run::end_unstarted()
{
    m_exit.set(true);
    std::string reason = "stopped";
    {
        std::lock_guard lock(m_state_mutex);
        if (m_state.stop_reason)
            reason = *m_state.stop_reason;
    }
    return push(event::Ended { reason, std::nullopt, std::nullopt });
}

void Run::revoke()
{
    std::lock_guard lock(m_token_mutex);
    m_bearer.reset();
}

// A run that has not ended has no ended_at and is not forgotten, however old it is. The comparison
// is strict: exactly forget_after is still too early.
bool Run::ended_long_ago()
{
    std::lock_guard lock(m_state_mutex);
    return m_state.ended_at && steady_now() - *m_state.ended_at > m_settings->forget_after;
}

bool Run::waiting_on_someone()
{
    std::lock_guard lock(m_state_mutex);
    return !m_state.approvals.empty() || !m_state.calls.empty();
}

void Run::heard()
{
    std::lock_guard lock(m_state_mutex);
    m_state.last_heard = steady_now();
}

// Waits may nest, and only the outermost pair is timed. Begin at 0 s, begin at 10 s and end at 15
// s leaves depth 1 and the period open; the next end, also at 15 s, closes it and adds 15 s, not
// 20.
void Run::asking(bool begin)
{
    std::lock_guard lock(m_state_mutex);
    auto& state = m_state;
    if (begin) {
        ++state.asking_depth;
        if (!state.asking_since)
            state.asking_since = steady_now();
        return;
    }
    // The depth before the decrement decides: 1 closes the period. An end without a begin sees 0,
    // leaves the depth at 0 and finds no start time, so it adds nothing.
    uint64_t before = state.asking_depth;
    if (state.asking_depth > 0)
        --state.asking_depth;
    if (before <= 1) {
        if (auto since = std::exchange(state.asking_since, std::nullopt)) {
            auto now = steady_now();
            if (now > *since)
                state.asking_total += now - *since;
        }
    }
}

// Includes a wait still in progress without closing it, so the limits watcher does not charge the
// run for a question that is still open.
std::chrono::nanoseconds Run::time_asking()
{
    std::lock_guard lock(m_state_mutex);
    auto total = m_state.asking_total;
    if (m_state.asking_since) {
        auto now = steady_now();
        if (now > *m_state.asking_since)
            total += now - *m_state.asking_since;
    }
    return total;
}

void Run::announce(std::string_view kind)
{
    if (!m_notifier)
        return;
    ampora::json::Value payload = ampora::json::Value::object();
    payload["runId"] = m_id;
    payload["kind"] = kind;
    payload["approvals"] = m_approval_changes->get();
    m_notifier("agent-changed", payload);
}

void Run::watch_exit(pid_t pid, ampora::fs::UniqueFd pidfd) { spawn(exit_watcher(pid, std::move(pidfd))); }

void Run::watch_limits() { spawn(limits_watcher()); }

boost::asio::awaitable<void> Run::exit_watcher(pid_t pid, ampora::fs::UniqueFd pidfd)
{
    // Keeps the run alive while the coroutine is suspended, since a member coroutine itself holds
    // only the bare this pointer.
    auto self = shared_from_this();
    auto status = co_await ampora::process::wait_exit(pid, std::move(pidfd));
    m_exit.set(true);
    revoke();
    std::error_code ignored;
    std::filesystem::remove(m_config_path, ignored);
    // Comes before the wait for the streams: a leftover child that inherited the output would
    // otherwise hold it open until drain_after_exit runs out.
    end_group_after_exit();
    // The exit can be seen before the last lines are read (a result line decides how the turn ended).
    co_await m_open_streams.wait_until(all_read, m_settings->drain_after_exit);
    co_await sleep_for(m_settings->exit_settle);
    if (m_after_exit)
        m_after_exit();

    std::string reason;
    std::optional<std::string> detail;
    TakenSlots taken;
    {
        std::lock_guard lock(m_state_mutex);
        auto& state = m_state;
        taken = take_slots(state);
        // A program that reported its failure has failed, even where its end was also asked for
        // because it stopped reading its input or broke its output ("exited").
        bool reported_failure = state.outcome == TurnOutcome::Failed;
        // Success wins even over a stop. Otherwise the stop reason counts: a Failed outcome with
        // "too_long" ends as "too_long", but with "exited" it ends as "failed". With no stop and
        // no outcome the reason is "exited".
        if (state.outcome == TurnOutcome::Ok)
            reason = "completed";
        else if (state.stop_reason && !(reported_failure && *state.stop_reason == "exited"))
            reason = *state.stop_reason;
        else
            reason = state.outcome == TurnOutcome::None ? "exited" : "failed";
        if (reason != "completed") {
            // A fault of the program is the reason it was ended; its own words come after.
            detail = state.fault        ? state.fault
                : state.explained_error ? state.explained_error
                                        : detail_from_error_tail(state.error_tail);
        }
    }
    taken.settle_stopped();
    // Stays empty when the program was killed by a signal or its status could not be had.
    std::optional<int32_t> code;
    if (status && WIFEXITED(*status))
        code = WEXITSTATUS(*status);
    push(event::Ended { reason, code, detail });
}

boost::asio::awaitable<void> Run::limits_watcher()
{
    auto self = shared_from_this();
    while (true) {
        // This wait is also the loop's tick: false after limits_tick means another round of
        // checks, true means the program is gone.
        if (co_await m_exit.wait_until(is_true, m_settings->limits_tick))
            co_return;
        auto elapsed = steady_now() - m_started;
        auto asked = time_asking();
        // Time spent asking is not charged: 70 minutes elapsed with 15 spent asking count as 55.
        // The clock is read for asked after elapsed, so asked can come out slightly larger, hence
        // the first test.
        if (elapsed >= asked && elapsed - asked > m_settings->active_limit) {
            // The loop goes on until the exit. Repeating the stop on later ticks is harmless, as
            // the first reason stands.
            stop("too_long");
            continue;
        }
        // An open question counts as a sign of life, so the silence limit starts afresh once it is
        // answered.
        if (waiting_on_someone()) {
            heard();
            continue;
        }
        std::chrono::steady_clock::time_point last;
        {
            std::lock_guard lock(m_state_mutex);
            last = m_state.last_heard;
        }
        if (steady_now() - last > m_settings->silence_limit)
            stop("silent");
    }
}

}

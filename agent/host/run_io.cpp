// A run's program output and input: the output and error watchers, the outcomes of each
// output line, and the one writer of input lines.
#include "agent/host/run.h"

#include "platform/text/utf8.h"

#include <boost/asio/redirect_error.hpp>

namespace pellam_agent::run {

namespace {

using Pipe = boost::asio::posix::stream_descriptor;

// The error tail's front dropped so that it holds at most `limit` bytes from a character start.
void keep_tail(std::string& tail, size_t limit)
{
    if (tail.size() <= limit)
        return;
    size_t cut = tail.size() - limit;
    // Bytes of the form 10xxxxxx continue a character. For seven bytes made of "ab", a three-byte
    // character and "cd", a limit of 4 puts the cut inside the character; it moves on to 5 and
    // only "cd" stays.
    while (cut < tail.size() && (static_cast<unsigned char>(tail[cut]) & 0xC0) == 0x80)
        ++cut;
    tail.erase(0, cut);
}

}

// Sends one line, whole, under the input lock. False means the input was closed or the write
// failed.
boost::asio::awaitable<bool> Run::write_line(std::string line)
{
    // The copied pointer keeps the lock and the pipe in being while this waits, even if the run
    // itself goes.
    auto input = m_input;
    auto permit = co_await input->lock.acquire();
    // Tested after the lock is gained, as close_input may have run during the wait.
    if (!input->pipe)
        co_return false;
    line += '\n';
    co_return co_await write_input(*input, line, std::nullopt) == WriteEnd::Written;
}

// Sends the lines in order and stops at the first that fails; those before it have already reached
// the pipe.
boost::asio::awaitable<bool> Run::write_opening(std::vector<std::string> lines, std::chrono::nanoseconds limit)
{
    auto input = m_input;
    // One deadline covers all the lines: with a limit of 10 seconds and 7 spent on the first, 3
    // are left for the rest.
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& line : lines) {
        // The lock is taken anew for each line, so another writer's line may come between two of
        // these, but never inside one.
        auto permit = co_await input->lock.acquire();
        if (!input->pipe)
            co_return false;
        line += '\n';
        if (co_await write_input(*input, line, deadline) != WriteEnd::Written)
            co_return false;
    }
    co_return true;
}

boost::asio::awaitable<void> Run::close_input()
{
    auto input = m_input;
    // Waiting for the lock lets a line being written finish first. Later writers find no pipe and
    // give up.
    auto permit = co_await input->lock.acquire();
    input->pipe.reset();
}

// Writes the decision on one request to the program. The line is built before the lock is awaited;
// with the input closed, nothing is sent but the step is still marked.
boost::asio::awaitable<void> Run::answer(const Reply& reply, bool allowed, const ampora::json::Value& input,
    std::string_view message, const std::optional<std::string>& decides_step)
{
    std::string line = reply.line(allowed, input, message) + "\n";
    auto program_input = m_input;
    auto permit = co_await program_input->lock.acquire();
    // Marked before the bytes leave: the program cannot finish the step before it reads them.
    if (decides_step)
        mark_gate(*decides_step, Gate::Answered);
    if (program_input->pipe)
        (void)co_await write_input(*program_input, line, std::nullopt);
}

// Moves a step's gate forward only, which relies on the Gate values being ordered as a step passes
// through them. If the permission request comes before the step's own event, the late Unasked mark
// leaves Asked in place.
void Run::mark_gate(const std::string& step, Gate reached)
{
    std::lock_guard lock(m_state_mutex);
    auto [it, inserted] = m_state.gated_steps.try_emplace(step, reached);
    if (!inserted && reached > it->second)
        it->second = reached;
}

// Catches a step that finished without its permission having been answered. Steps not tracked,
// steps answered and runs already stopping are passed over.
void Run::check_step_done(const EventKind& kind)
{
    auto* done = std::get_if<event::StepDone>(&kind);
    if (!done)
        return;
    {
        std::lock_guard lock(m_state_mutex);
        auto it = m_state.gated_steps.find(done->tool_use_id);
        if (it == m_state.gated_steps.end() || it->second == Gate::Answered || m_state.stop_reason)
            return;
        // The program refused the step by itself without asking: it never ran, and the model
        // hears the refusal as the program sent it. A successful result still stops the run.
        if (it->second == Gate::Unasked && done->is_error)
            return;
    }
    // Reached when a step succeeded without asking, or finished in any way while its answer was
    // still owed.
    fault(unallowed_step_detail);
}

boost::asio::awaitable<void> Run::turn_event(EventKind kind)
{
    if (auto* result = std::get_if<event::Result>(&kind)) {
        {
            // Set before the push, so whoever wakes on the result event finds the outcome in
            // place.
            std::lock_guard lock(m_state_mutex);
            m_state.outcome = result->ok ? TurnOutcome::Ok : TurnOutcome::Failed;
        }
        push(std::move(kind));
        // The program reads the end of its input after its result, and ends.
        co_await close_input();
        co_return;
    }
    push(std::move(kind));
}

// Acts on one outcome of an output line. The output watcher awaits these one at a time, so events
// are stored in the order the program sent them.
boost::asio::awaitable<void> Run::carry_out(run::Outcome&& next)
{
    if (auto* event = std::get_if<outcome::Event>(&next)) {
        // Only steps that need a decision are tracked, which is what lets check_step_done ignore
        // the others.
        if (auto* step = std::get_if<event::Step>(&event->kind); step && event->needs_decision)
            mark_gate(step->tool_use_id, Gate::Unasked);
        check_step_done(event->kind);
        co_await turn_event(std::move(event->kind));
    } else if (auto* request = std::get_if<outcome::Permission>(&next)) {
        if (!request->decision)
            request->decision = m_settings->rules->decide(request->tool, request->input, m_working_folder);
        // Marked here and not in the spawned coroutine, so a StepDone on the very next line
        // already finds the step as Asked.
        if (request->decides_step)
            mark_gate(*request->decides_step, Gate::Asked);
        // Spawned, not awaited: its answer may wait for the input pipe, and output must go on
        // being read meanwhile.
        spawn(permission(std::move(*request)));
    } else if (auto* send = std::get_if<outcome::Send>(&next)) {
        (void)co_await write_line(std::move(send->line));
    } else if (auto* start = std::get_if<outcome::TurnStart>(&next)) {
        // A stop that came before the turn began closes the input instead of starting the turn.
        if (stop_requested())
            co_await close_input();
        else
            (void)co_await write_line(std::move(start->line));
    } else if (auto* interrupt = std::get_if<outcome::Interrupt>(&next)) {
        // Stored first and the stop tested after, so a stop requested before this line was known
        // still gets it sent.
        set_interrupt_line(interrupt->line);
        if (stop_requested())
            (void)co_await write_line(std::move(interrupt->line));
    }
}

void Run::watch_output(
    ampora::fs::UniqueFd output, ampora::fs::UniqueFd error, std::unique_ptr<Reader> reader, bool keep_error_tail)
{
    // Set before the watchers start, since each takes one off when its stream ends and could
    // otherwise do so too early.
    m_open_streams.set((output ? 1 : 0) + (error ? 1 : 0));
    if (output)
        spawn(output_watcher(std::move(output), std::move(reader)));
    if (error)
        spawn(error_watcher(std::move(error), keep_error_tail));
}

// Splits the program's output into lines and carries out what the reader makes of them. Reads of
// "ab\ncd" and "e\n" deliver "ab" and then "cde", with pending holding "cd" between them.
boost::asio::awaitable<void> Run::output_watcher(ampora::fs::UniqueFd output, std::unique_ptr<Reader> reader)
{
    auto self = shared_from_this();
    Pipe pipe(ampora::runtime::context(), output.release());
    std::string pending;
    char buffer[8192];
    bool faulted = false;
    auto deliver = [&](std::string_view line) -> boost::asio::awaitable<void> {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        heard();
        // A broken character costs that character, not the rest of the run's output.
        std::string text = ampora::utf8::valid(line) ? std::string(line) : ampora::utf8::lossy(line);
        for (auto& next : reader->read(text))
            co_await carry_out(std::move(next));
    };
    while (true) {
        boost::system::error_code error;
        size_t got = co_await pipe.async_read_some(
            boost::asio::buffer(buffer), boost::asio::redirect_error(boost::asio::use_awaitable, error));
        if (error || got == 0)
            break;
        if (faulted)
            continue;
        size_t from = 0;
        std::string_view chunk(buffer, got);
        for (size_t lf = chunk.find('\n'); lf != std::string_view::npos; lf = chunk.find('\n', from)) {
            // A line lying whole in the chunk is passed as a view without a copy. The buffer stays
            // untouched until deliver has finished, because the next read comes after it.
            if (pending.empty()) {
                co_await deliver(chunk.substr(from, lf - from));
            } else {
                pending.append(chunk.substr(from, lf - from));
                std::string line = std::move(pending);
                pending.clear();
                co_await deliver(line);
            }
            from = lf + 1;
        }
        pending.append(chunk.substr(from));
        // Measured on the unfinished rest after each read. A line whose end arrives in time is
        // delivered even if that last read took it over the limit, by 8191 bytes at most.
        if (pending.size() > m_settings->longest_output_line) {
            // Drained from now on, so the program never blocks on a full pipe before it is ended.
            faulted = true;
            pending = {};
            fault(line_too_long_detail);
        }
    }
    // A last line without a newline still counts, unless the run has faulted.
    if (!faulted && !pending.empty())
        co_await deliver(pending);
    // Taken off only after the last line was delivered, so a waiter on this count knows the output
    // has been worked through.
    m_open_streams.modify([](int& open) { --open; });
}

boost::asio::awaitable<void> Run::error_watcher(ampora::fs::UniqueFd error_output, bool keep_error_tail)
{
    auto self = shared_from_this();
    Pipe pipe(ampora::runtime::context(), error_output.release());
    char buffer[4096];
    std::string line;
    while (true) {
        boost::system::error_code error;
        size_t got = co_await pipe.async_read_some(
            boost::asio::buffer(buffer), boost::asio::redirect_error(boost::asio::use_awaitable, error));
        if (error || got == 0) {
            // The made-up newline completes a last line that the program left without one, so it
            // too is looked at.
            if (m_explain_error && !line.empty())
                explain_error_lines(line, "\n");
            m_open_streams.modify([](int& open) { --open; });
            co_return;
        }
        heard();
        std::string_view chunk(buffer, got);
        if (m_explain_error)
            explain_error_lines(line, chunk);
        if (!keep_error_tail)
            continue;
        // Held to the end of the loop's turn, with no suspension in between.
        std::lock_guard lock(m_state_mutex);
        m_state.error_tail += ampora::utf8::lossy(chunk);
        keep_tail(m_state.error_tail, 4096);
    }
}

// Collects error output into lines and offers each to m_explain_error. The line belongs to the
// caller, so one split over two reads is joined again. Of an overlong line, the first 4096 bytes
// are offered.
void Run::explain_error_lines(std::string& line, std::string_view chunk)
{
    for (char c : chunk) {
        if (c != '\n') {
            // A line longer than any report we know is nothing we look for.
            if (line.size() < 4096)
                line += c;
            continue;
        }
        if (auto sentence = m_explain_error(line)) {
            std::lock_guard lock(m_state_mutex);
            // The first sentence found is kept; later ones are dropped.
            if (!m_state.explained_error)
                m_state.explained_error = std::move(sentence);
        }
        line.clear();
    }
}

}

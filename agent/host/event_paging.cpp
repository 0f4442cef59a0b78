// Following a run's events: pages of a registered run, waits for news, and read-back from the
// run log of a run the host no longer holds.
#include "agent/host/agent_host.h"

#include "agent/programs/agent_error.h"
#include "agent/programs/random_id.h"
#include "platform/fs/private_temp.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pellam_agent {

namespace {

bool is_log_name(std::string_view id)
{
    return !id.empty()
        && std::ranges::all_of(id, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

}

boost::asio::awaitable<ampora::Result<run::EventPage>> AgentHost::events(
    const std::string& run_id, uint64_t after, std::chrono::nanoseconds wait)
{
    auto found = run(run_id);
    if (!found)
        co_return read_back(run_id, after);
    uint64_t stored = (*found)->stored();
    auto page = (*found)->page(after);
    if (!page.events.empty() || page.ended || wait.count() <= 0)
        co_return page;
    // A wait beyond what the clock can hold waits for news alone.
    std::optional<std::chrono::nanoseconds> limit = wait;
    if (wait >= std::chrono::nanoseconds::max() - std::chrono::steady_clock::now().time_since_epoch())
        limit.reset();
    co_await (*found)->wait_for_event(stored, limit);
    co_return (*found)->page(after);
}

ampora::Result<run::EventPage> AgentHost::read_back(const std::string& run_id, uint64_t after)
{
    if (!is_log_name(run_id))
        return agent_fail(AgentErrorKind::UnknownRun);
    auto path = m_data_folder / "agent" / "runs" / (run_id + ".jsonl");
    auto read = ampora::fs::read_small_file(path, UINT64_MAX);
    if (!read) {
        if (read.error().os_code == ENOENT)
            return agent_fail(AgentErrorKind::UnknownRun);
        return agent_fail(AgentErrorKind::Io, system_text(read.error().os_code));
    }
    const std::string& content = *read;

    run::EventPage page;
    page.ended = true;
    // Room for every line at once: a growing list would move its events again and again.
    page.events.reserve(static_cast<size_t>(std::ranges::count(content, '\n')) + 1);
    uint64_t highest = 0;
    bool last_ended = false;
    size_t from = 0;
    while (from < content.size()) {
        size_t lf = content.find('\n', from);
        std::string_view line(content.data() + from, (lf == std::string::npos ? content.size() : lf) - from);
        from = lf == std::string::npos ? content.size() : lf + 1;
        // A damaged line (a write cut short, a crash) costs that line alone.
        auto event = run::read_event_line(line);
        if (!event)
            continue;
        highest = std::max(highest, event->seq);
        last_ended = std::holds_alternative<run::event::Ended>(event->kind);
        if (event->seq > after)
            page.events.push_back(std::move(*event));
    }
    if (!last_ended) {
        // The run was still going when the log stopped: it ended with the application.
        run::AgentEvent closing { highest + 1, 0, run::event::Ended { "shutdown", std::nullopt, std::nullopt } };
        auto since = m_settings->clock->now().time_since_epoch();
        if (since.count() > 0)
            closing.at_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
        if (closing.seq > after)
            page.events.push_back(std::move(closing));
    }
    return page;
}

}

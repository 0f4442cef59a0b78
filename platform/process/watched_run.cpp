// A child watched through its progress lines.
#include "platform/process/watched_run.h"

#include "platform/process/capped_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace ampora::process {

namespace {

// Standard error cut into lines; an overlong line is skipped up to its line feed.
class LineReader {
public:
    LineReader(size_t limit, const std::function<Progress(std::string_view)>& on_line)
        : m_limit(limit)
        , m_on_line(on_line)
    {
    }

    // Accepted when at least one of the new lines was.
    Progress take(std::string_view bytes)
    {
        Progress seen = Progress::Ignored;
        for (char c : bytes) {
            if (c == '\n') {
                if (!m_overlong && m_on_line && m_on_line(m_line) == Progress::Accepted)
                    seen = Progress::Accepted;
                m_line.clear();
                m_overlong = false;
            } else if (!m_overlong) {
                m_line.push_back(c);
                if (m_line.size() > m_limit) {
                    m_line.clear();
                    m_overlong = true;
                }
            }
        }
        return seen;
    }

private:
    size_t m_limit;
    const std::function<Progress(std::string_view)>& m_on_line;
    std::string m_line;
    bool m_overlong = false;
};

}

Result<WatchedOutput> run_watched(WatchedRun run)
{
    using Clock = std::chrono::steady_clock;
    run.launch.standard_input = Input::Pipe;
    run.launch.standard_output = Output::Collect;
    run.launch.standard_error = Output::Collect;
    Child child = TRY(spawn(run.launch));
    // Held open until the run ends, so the child can tell when its parent is gone.
    fs::UniqueFd input = child.take_input();
    fs::UniqueFd output = child.take_output();
    fs::UniqueFd error = child.take_error();
    LineReader lines(run.line_limit, run.on_line);
    WatchedOutput result;
    Clock::time_point deadline = Clock::now() + run.idle_limit;
    const Clock::time_point run_ends
        = run.time_limit == std::chrono::milliseconds::max() ? Clock::time_point::max() : Clock::now() + run.time_limit;
    std::optional<int> status;

    // The group is signalled, not only the child: whatever it started goes with it. The group id
    // stays taken while any member lives, so signalling it after the child was reaped is safe.
    auto end_killed = [&](WatchedOutput::End end) {
        ::kill(-child.pid(), SIGKILL);
        result.end = end;
        result.output.clear();
        if (!status && !child.wait())
            result.end = WatchedOutput::End::WaitFailed;
        return result;
    };

    // Done once the child has exited and its output has ended; standard error may stay open.
    while (output || !status) {
        Clock::time_point now = Clock::now();
        if (now >= run_ends)
            return end_killed(WatchedOutput::End::TimedOut);
        if (now >= deadline)
            return end_killed(WatchedOutput::End::Idle);
        long long left = std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, run_ends) - now).count();
        // A child's exit wakes no poll: while it runs, it is looked for every few milliseconds.
        int timeout = static_cast<int>(status ? left : std::min<long long>(left, 20));
        pollfd watched[2] = { { output ? output.get() : -1, POLLIN, 0 }, { error ? error.get() : -1, POLLIN, 0 } };
        if (::poll(watched, 2, timeout) < 0 && errno != EINTR)
            return end_killed(WatchedOutput::End::ReadFailed);
        if (output && watched[0].revents != 0) {
            Transfer transfer = read_capped(output.get(), result.output, run.output_limit);
            if (transfer == Transfer::OverLimit)
                return end_killed(WatchedOutput::End::ReadFailed);
            if (transfer == Transfer::Done)
                output.reset();
        }
        if (error && watched[1].revents != 0) {
            std::string bytes;
            // Lines are cut as they come, so one read's bytes are all this holds.
            Transfer transfer = read_capped(error.get(), bytes, std::numeric_limits<size_t>::max() - 1);
            if (lines.take(bytes) == Progress::Accepted)
                deadline = Clock::now() + run.idle_limit;
            if (transfer == Transfer::OverLimit)
                return end_killed(WatchedOutput::End::ReadFailed);
            if (transfer == Transfer::Done)
                error.reset();
        }
        if (!status)
            status = child.wait_for(std::chrono::milliseconds(0));
    }
    result.status = *status;
    ::kill(-child.pid(), SIGKILL);
    return result;
}

}

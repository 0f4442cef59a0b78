// A child's output read under a cap, its input written meanwhile.
#include "platform/process/capped_run.h"

#include "platform/keychain/secret.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace ampora::process {

namespace {

// Writing to a child that closed its input raises SIGPIPE, which would end the whole program:
// the signal is held back on this thread while writing and a pending one is taken away.
class HeldSigpipe {
public:
    HeldSigpipe()
    {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only, &m_previous);
    }
    ~HeldSigpipe()
    {
        if (m_raised) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            timespec none {};
            while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    void raised() { m_raised = true; }

private:
    sigset_t m_previous;
    bool m_raised = false;
};

// Keeps the start of standard error and reads past the rest; true at its end.
bool drain_error(int fd, std::string& into, size_t limit)
{
    char buffer[16 * 1024];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, std::min(static_cast<size_t>(got), limit - std::min(limit, into.size())));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
}

// Writes what the pipe takes; true once everything is written or the child stopped reading.
bool write_some(int fd, std::string_view& left, HeldSigpipe& held)
{
    while (!left.empty()) {
        ssize_t put = ::write(fd, left.data(), left.size());
        if (put > 0) {
            left.remove_prefix(static_cast<size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (put < 0 && errno == EPIPE)
            held.raised();
        return true;
    }
    return true;
}

}

Transfer read_capped(int fd, std::string& into, size_t limit)
{
    while (true) {
        if (into.size() > limit)
            return Transfer::OverLimit;
        size_t room = limit + 1 - into.size();
        size_t old = into.size();
        into.resize(old + std::min<size_t>(room, 64 * 1024));
        ssize_t got = ::read(fd, into.data() + old, into.size() - old);
        into.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got > 0)
            continue;
        if (got == 0)
            return Transfer::Done;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return Transfer::Continue;
        return Transfer::OverLimit;
    }
}

Result<CappedOutput> run_capped(CappedRun run)
{
    // The input may carry a key: it is overwritten on every way out, before its memory is freed.
    struct WipedInput {
        std::optional<std::string>& input;
        ~WipedInput()
        {
            if (input)
                keychain::wipe_string(*input);
        }
    } wiped_input { run.input };
    run.launch.standard_output = Output::Collect;
    bool has_input = run.input || run.secret_input;
    run.launch.standard_input = has_input ? Input::Pipe : Input::Null;
    Child child = TRY(spawn(run.launch));
    fs::UniqueFd output = child.take_output();
    fs::UniqueFd error = child.take_error();
    fs::UniqueFd input = child.take_input();
    std::string_view left = run.secret_input ? run.secret_input->view()
        : run.input                          ? std::string_view(*run.input)
                                             : std::string_view();
    HeldSigpipe held;
    CappedOutput result;
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (run.time_limit)
        deadline = Clock::now() + *run.time_limit;
    auto time_left = [&]() -> int {
        if (!deadline)
            return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
    };
    while (true) {
        pollfd watched[3] = { { output.get(), POLLIN, 0 }, { input ? input.get() : -1, POLLOUT, 0 },
            { error ? error.get() : -1, POLLIN, 0 } };
        int timeout = time_left();
        if (timeout == 0) {
            result.end = CappedOutput::End::TimedOut;
            break;
        }
        if (::poll(watched, 3, timeout) < 0 && errno != EINTR) {
            result.end = CappedOutput::End::OverLimit;
            break;
        }
        if (input && watched[1].revents != 0 && write_some(input.get(), left, held))
            input.reset();
        if (error && watched[2].revents != 0 && drain_error(error.get(), result.error_output, run.error_limit))
            error.reset();
        Transfer transfer = read_capped(output.get(), result.output, run.output_limit);
        if (transfer == Transfer::Done)
            break;
        if (transfer == Transfer::OverLimit) {
            result.end = CappedOutput::End::OverLimit;
            break;
        }
    }
    output.reset();
    // Standard error may hold more once output has ended; what is there now is kept.
    if (error) {
        drain_error(error.get(), result.error_output, run.error_limit);
        error.reset();
    }
    bool input_short = !left.empty();
    input.reset();
    if (result.end == CappedOutput::End::OverLimit || result.end == CappedOutput::End::TimedOut) {
        result.output.clear();
        child.signal_group(SIGKILL);
        // The child is killed; a failed wait leaves it to the handle's background reaper.
        discard(child.wait());
        return result;
    }
    if (deadline) {
        // Output is closed, but the child may still run: the limit holds until it has exited.
        auto status = child.wait_for(std::chrono::milliseconds(time_left()));
        if (!status) {
            result.output.clear();
            result.end = CappedOutput::End::TimedOut;
            child.signal_group(SIGKILL);
            discard(child.wait());
            return result;
        }
        result.status = *status;
        if (input_short)
            result.end = CappedOutput::End::InputNotWritten;
        return result;
    }
    auto status = child.wait();
    if (!status) {
        result.end = CappedOutput::End::WaitFailed;
        result.output.clear();
        return result;
    }
    result.status = *status;
    if (input_short)
        result.end = CappedOutput::End::InputNotWritten;
    return result;
}

}

// A child's output read under a cap, its input written meanwhile.
#include "platform/process/capped_run.h"

#include "platform/keychain/secret.h"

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
    run.launch.standard_input = run.input ? Input::Pipe : Input::Null;
    Child child = TRY(spawn(run.launch));
    fs::UniqueFd output = child.take_output();
    fs::UniqueFd input = child.take_input();
    std::string_view left = run.input ? std::string_view(*run.input) : std::string_view();
    HeldSigpipe held;
    CappedOutput result;
    while (true) {
        pollfd watched[2] = { { output.get(), POLLIN, 0 }, { input ? input.get() : -1, POLLOUT, 0 } };
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
            result.end = CappedOutput::End::OverLimit;
            break;
        }
        if (input && watched[1].revents != 0 && write_some(input.get(), left, held))
            input.reset();
        Transfer transfer = read_capped(output.get(), result.output, run.output_limit);
        if (transfer == Transfer::Done)
            break;
        if (transfer == Transfer::OverLimit) {
            result.end = CappedOutput::End::OverLimit;
            break;
        }
    }
    output.reset();
    input.reset();
    if (result.end == CappedOutput::End::OverLimit) {
        result.output.clear();
        child.signal_group(SIGKILL);
        // The child is killed; a failed wait leaves it to the handle's background reaper.
        discard(child.wait());
        return result;
    }
    auto status = child.wait();
    if (!status) {
        result.end = CappedOutput::End::WaitFailed;
        result.output.clear();
        return result;
    }
    result.status = *status;
    return result;
}

}

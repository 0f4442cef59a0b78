// Feeding and draining a pipe child on the async runtime.
#include "platform/process/piped_run.h"

#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace ampora::process {

namespace {

using Pipe = boost::asio::posix::stream_descriptor;

// A child that closes its input must not end the whole program with SIGPIPE.
void quiet_broken_pipes()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Zero when every byte went in and the pipe was closed, else the errno of the failed write.
boost::asio::awaitable<int> write_all(fs::UniqueFd descriptor, std::string bytes)
{
    if (!descriptor)
        co_return bytes.empty() ? 0 : EBADF;
    // The pipe takes over the descriptor and closes it when the coroutine ends, which gives the
    // child the end of its input.
    Pipe pipe(runtime::context(), descriptor.release());
    std::string_view left = bytes;
    while (!left.empty()) {
        // Needs a non-blocking descriptor: a full pipe must answer EAGAIN and reach the wait
        // below, or it would hold up the thread.
        ssize_t written = ::write(pipe.native_handle(), left.data(), left.size());
        if (written > 0) {
            left.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            co_return errno;
        boost::system::error_code error;
        co_await pipe.async_wait(Pipe::wait_write, boost::asio::redirect_error(boost::asio::use_awaitable, error));
        if (error)
            co_return error.value();
    }
    co_return 0;
}

// Reads to the end of the stream; false when more than `limit` bytes came, after the child's group
// has been killed so that nothing keeps writing.
boost::asio::awaitable<bool> read_all(fs::UniqueFd descriptor, pid_t group, std::string& into, size_t limit)
{
    if (!descriptor)
        co_return true;
    Pipe pipe(runtime::context(), descriptor.release());
    char buffer[16384];
    while (true) {
        boost::system::error_code error;
        size_t got = co_await pipe.async_read_some(
            boost::asio::buffer(buffer), boost::asio::redirect_error(boost::asio::use_awaitable, error));
        // The end of the stream arrives as an error too; whatever was read before it stays in
        // `into`.
        if (error || got == 0)
            co_return true;
        // The subtraction cannot wrap, since `into` starts empty and never passes the limit. With
        // limit 10 and 8 bytes held, 2 more fit and 3 do not.
        if (got > limit - into.size()) {
            signal_group(group, SIGKILL);
            co_return false;
        }
        into.append(buffer, got);
    }
}

}

boost::asio::awaitable<PipedOutput> finish_piped(StreamChild child, std::string input, size_t limit)
{
    using namespace boost::asio::experimental::awaitable_operators;
    quiet_broken_pipes();
    PipedOutput result;
    // All three run together: a child blocked on a full output pipe may stop reading its input,
    // and doing one after another could then wait forever. The limit counts for each stream
    // separately.
    auto [written, output_whole, error_whole] = co_await (write_all(std::move(child.input), std::move(input))
        && read_all(std::move(child.output), child.pid, result.output, limit)
        && read_all(std::move(child.error), child.pid, result.error_output, limit));
    // EPIPE only means the child stopped reading early, so it is not reported.
    if (written != 0 && written != EPIPE)
        result.input_error = written;
    // Waited for after draining, as a child stuck on a full pipe would not exit.
    auto status = co_await wait_exit(child.pid, std::move(child.pidfd));
    if (!status) {
        result.end = PipedOutput::End::WaitFailed;
        co_return result;
    }
    result.status = *status;
    if (!output_whole || !error_whole) {
        // One stream over the limit discards both outputs; the exit status stays.
        result.end = PipedOutput::End::OverLimit;
        result.output.clear();
        result.error_output.clear();
    }
    co_return result;
}

std::shared_ptr<PipedFinish> PipedFinish::start(StreamChild child, std::string input, size_t limit)
{
    auto self = std::make_shared<PipedFinish>();
    self->m_group = child.pid;
    // `collect` holds its own reference, so the run completes even if the caller drops the result.
    // The group is noted above because `child` is moved away here.
    runtime::spawn(collect(self, std::move(child), std::move(input), limit));
    return self;
}

boost::asio::awaitable<void> PipedFinish::collect(
    std::shared_ptr<PipedFinish> self, StreamChild child, std::string input, size_t limit)
{
    auto output = co_await finish_piped(std::move(child), std::move(input), limit);
    {
        std::lock_guard lock(self->m_mutex);
        self->m_output = std::move(output);
    }
    // Set after the output is stored, so a waiter woken by it finds the result in place.
    self->m_done.set(true);
}

boost::asio::awaitable<void> PipedFinish::finished()
{
    co_await m_done.wait_until([](bool done) { return done; }, std::nullopt);
}

// Call once, after finished(): earlier it gives an unfilled result, and a second call gets only
// what the move left.
PipedOutput PipedFinish::take()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_output);
}

}

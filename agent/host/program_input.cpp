// Writing to a program's non-blocking input pipe, with an optional deadline.
#include "agent/host/program_input.h"

#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <unistd.h>

namespace pellam_agent::run {

boost::asio::awaitable<WriteEnd> write_input(
    ProgramInput& input, std::string_view bytes, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    using namespace boost::asio::experimental::awaitable_operators;
    while (!bytes.empty()) {
        if (!input.pipe)
            co_return WriteEnd::Failed;
        ssize_t written = ::write(input.pipe->native_handle(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            input.pipe.reset();
            co_return WriteEnd::Failed;
        }
        boost::system::error_code error;
        if (!deadline) {
            co_await input.pipe->async_wait(boost::asio::posix::stream_descriptor::wait_write,
                boost::asio::redirect_error(boost::asio::use_awaitable, error));
            continue;
        }
        if (std::chrono::steady_clock::now() >= *deadline)
            co_return WriteEnd::TimedOut;
        boost::asio::steady_timer timer(ampora::runtime::context());
        timer.expires_at(*deadline);
        auto first = co_await (input.pipe->async_wait(boost::asio::posix::stream_descriptor::wait_write,
                                   boost::asio::redirect_error(boost::asio::use_awaitable, error))
            || timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, error)));
        if (first.index() == 1)
            co_return WriteEnd::TimedOut;
    }
    co_return WriteEnd::Written;
}

}

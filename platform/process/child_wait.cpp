// Waiting for children on the async runtime.
#include "platform/process/child_wait.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/wait.h>

namespace ampora::process {

namespace asio = boost::asio;

bool Finished::success() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

asio::awaitable<int> wait_async(Child& child)
{
    asio::steady_timer tick(co_await asio::this_coro::executor);
    while (true) {
        // A look that does not wait, the pipes emptied so the child never blocks on them, then a
        // pause that holds no thread.
        if (auto status = child.wait_for(std::chrono::milliseconds(0)))
            co_return *status;
        child.drain();
        tick.expires_after(std::chrono::milliseconds(10));
        co_await tick.async_wait(asio::use_awaitable);
    }
}

asio::awaitable<Result<Finished>> run_async(Launch launch)
{
    auto child = spawn(launch);
    if (!child)
        co_return std::unexpected(child.error());
    Finished finished;
    finished.status = co_await wait_async(*child);
    finished.output = child->output();
    finished.error_output = child->error_output();
    co_return finished;
}

}

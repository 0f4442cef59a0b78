// Waiting for children on the async runtime.
#include "platform/process/child_wait.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <csignal>
#include <sys/wait.h>

namespace ampora::process {

namespace asio = boost::asio;

// Waits for children inside coroutines by looking at them at short intervals, with a timer pause
// between looks. Both wait_async forms go through one loop that differs just in whether it has a
// deadline, and the two run functions spawn a child, await it and copy out its collected output.
// The child must not have been reaped before: wait_for answers nothing for such a child, and a
// wait without a deadline would then go on forever.
bool Finished::success() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

namespace {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

asio::awaitable<std::optional<int>> wait_until(Child& child, Deadline deadline)
{
    constexpr std::chrono::steady_clock::duration tick_length = std::chrono::milliseconds(10);
    asio::steady_timer tick(co_await asio::this_coro::executor);
    while (true) {
        // A look that does not wait, the pipes emptied so the child never blocks on them, then a
        // pause that holds no thread.
        if (auto status = child.wait_for(std::chrono::milliseconds(0)))
            co_return status;
        child.drain();
        auto pause = tick_length;
        if (deadline) {
            auto now = std::chrono::steady_clock::now();
            if (now >= *deadline)
                co_return std::nullopt;
            // The last pause is cut to the time left: a 25 ms limit gives looks at about 0, 10, 20
            // and 25 ms.
            pause = std::min(pause, *deadline - now);
        }
        tick.expires_after(pause);
        co_await tick.async_wait(asio::use_awaitable);
    }
}

}

asio::awaitable<std::optional<int>> wait_async(Child& child, std::chrono::milliseconds limit)
{
    co_return co_await wait_until(child, std::chrono::steady_clock::now() + limit);
}

asio::awaitable<int> wait_async(Child& child)
{
    auto status = co_await wait_until(child, std::nullopt);
    // Without a deadline the loop returns only with a status, so there is a value to take.
    co_return *status;
}

// Takes the launch by value, so the coroutine owns it even when the caller passes a temporary.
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

// The launch is held by reference and read when the coroutine starts, so it must live until then.
asio::awaitable<Result<Limited>> run_limited(const Launch& launch, std::chrono::milliseconds limit)
{
    auto child = spawn(launch);
    if (!child)
        co_return std::unexpected(child.error());
    // Kills the group on every way out but a finished wait, a dropped task included.
    struct GroupKiller {
        Child* child;
        ~GroupKiller()
        {
            if (child)
                child->signal_group(SIGKILL);
        }
    } killer { &*child };
    // The killer is declared after the child and so destroyed before it: the signal goes out while
    // the child is still owned, and the child's destructor then leaves the reaping to its
    // background thread.
    Limited limited;
    limited.status = co_await wait_async(*child, limit);
    if (limited.status)
        killer.child = nullptr;
    // After a timeout this is what had been written so far, as each round drains the pipes before
    // it checks the deadline.
    limited.output = child->output();
    limited.error_output = child->error_output();
    co_return limited;
}

}

// The process's async runtime and blocking pool, created on first use and never torn down:
// the process ends with them still running.
#include "platform/runtime/runtime.h"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <thread>
#include <vector>

namespace ampora::runtime {

namespace {

struct Runtime {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> keep_running { context.get_executor() };
    std::vector<std::thread> workers;

    Runtime()
        : context(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    {
        unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            workers.emplace_back([this] { context.run(); });
            workers.back().detach();
        }
    }
};

}

asio::io_context& context()
{
    static auto* runtime = new Runtime;
    return runtime->context;
}

asio::io_context& io_thread()
{
    struct Loop {
        // A concurrency hint of one: the context never hands work to another thread.
        asio::io_context context { 1 };
        asio::executor_work_guard<asio::io_context::executor_type> keep_running { context.get_executor() };
        Loop()
        {
            std::thread([this] { context.run(); }).detach();
        }
    };
    static auto* loop = new Loop;
    return loop->context;
}

asio::thread_pool& blocking_pool()
{
    // Blocking jobs wait on disks, the keychain and children; more threads than cores keeps
    // a few slow ones from starving the rest.
    static auto* pool = new asio::thread_pool(std::max(4u, 2 * std::thread::hardware_concurrency()));
    return *pool;
}

void spawn(asio::awaitable<void> task)
{
    asio::co_spawn(context(), std::move(task), [](std::exception_ptr) {});
}

}

// The async runtime (one Asio context, one worker per core) and its separate blocking pool.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace ampora::runtime {

namespace asio = boost::asio;

// The multi-threaded task runtime; created with one worker per core on first use.
asio::io_context& context();

// One context run by a single thread of its own, for loopback servers whose requests are short
// exchanges: each completion runs on the thread that saw it, instead of waking another worker.
// Work that blocks still belongs on the blocking pool.
asio::io_context& io_thread();

// The pool every blocking job runs on (file work under the library lock, keychain, settings file,
// text recognition, outside fetches); never the runtime's own workers.
asio::thread_pool& blocking_pool();

// Starts a task on the runtime and forgets it. An exception escaping the task ends it quietly;
// tasks that answer someone catch their own failures first.
void spawn(asio::awaitable<void> task);

// Runs `job` on the blocking pool and resumes the calling task with its result (or its exception).
template<typename Job>
auto run_blocking(Job job) -> asio::awaitable<std::invoke_result_t<Job&>>
{
    using Value = std::invoke_result_t<Job&>;
    using Slot = std::conditional_t<std::is_void_v<Value>, bool, std::optional<Value>>;
    Slot result {};
    std::exception_ptr failure;
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&](auto handler) {
            auto home = asio::get_associated_executor(handler);
            asio::post(blocking_pool(), [&, handler = std::move(handler), home]() mutable {
                try {
                    if constexpr (std::is_void_v<Value>) {
                        job();
                        result = true;
                    } else {
                        result.emplace(job());
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                asio::post(home, std::move(handler));
            });
        },
        asio::use_awaitable);
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<Value>)
        co_return std::move(*result);
}

}

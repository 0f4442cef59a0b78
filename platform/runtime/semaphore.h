// An async semaphore whose waiters are admitted in arrival order, for "one at a time" guards
// (one text recognition, one screen picker) that must not hold a thread while they wait.
#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace ampora::runtime {

class Semaphore {
    struct State {
        std::mutex mutex;
        size_t available = 0;
        // Each entry posts one waiter's completion to that waiter's own executor.
        std::deque<std::move_only_function<void()>> waiting;

        void release()
        {
            std::unique_lock lock(mutex);
            if (waiting.empty()) {
                ++available;
                return;
            }
            // The permit passes straight to the longest waiter, so nobody can overtake it.
            auto next = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            next();
        }

        template<typename Handler>
        static void resume(Handler handler)
        {
            auto executor = boost::asio::get_associated_executor(handler);
            boost::asio::post(executor, std::move(handler));
        }
    };

public:
    // Returns its permit when destroyed; movable, so it can travel with the work it guards.
    class Permit {
    public:
        Permit(Permit&& other) noexcept
            : m_state(std::exchange(other.m_state, nullptr))
        {
        }
        Permit& operator=(Permit&& other) noexcept
        {
            if (this != &other) {
                reset();
                m_state = std::exchange(other.m_state, nullptr);
            }
            return *this;
        }
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() { reset(); }

        void reset()
        {
            if (auto state = std::exchange(m_state, nullptr))
                state->release();
        }

    private:
        friend class Semaphore;
        explicit Permit(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        std::shared_ptr<State> m_state;
    };

    explicit Semaphore(size_t permits)
        : m_state(std::make_shared<State>())
    {
        m_state->available = permits;
    }

    // A permit at once, or none when all are taken or others are already waiting.
    std::optional<Permit> try_acquire()
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->available == 0 || !m_state->waiting.empty())
            return std::nullopt;
        --m_state->available;
        return Permit(m_state);
    }

    // Waits, without holding a thread, until a permit is free; waiters are served first come,
    // first served.
    boost::asio::awaitable<Permit> acquire()
    {
        auto state = m_state;
        // A named initiation: g++ 12 may destroy a temporary with non-trivial members twice when
        // it is made inside a co_await expression, which would drop the shared state too early.
        auto initiation = [state](auto handler) {
            std::unique_lock lock(state->mutex);
            if (state->available > 0 && state->waiting.empty()) {
                --state->available;
                lock.unlock();
                State::resume(std::move(handler));
                return;
            }
            state->waiting.emplace_back(
                [handler = std::move(handler)]() mutable { State::resume(std::move(handler)); });
        };
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            std::move(initiation), boost::asio::use_awaitable);
        Permit permit(state);
        co_return permit;
    }

private:
    std::shared_ptr<State> m_state;
};

}

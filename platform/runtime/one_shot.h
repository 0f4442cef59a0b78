// A one-shot answer slot: the sender gives one value or is dropped without one; the receiver
// waits for either with a time limit.
#pragma once

#include "platform/runtime/wake_channel.h"

#include <mutex>
#include <variant>

namespace ampora::runtime {

// What a receiver found: the value, the sender dropped without one, or the time limit.
enum class OneShotEnd { Value, Dropped, TimedOut };

template<typename T>
class OneShot {
    struct State {
        std::mutex mutex;
        std::optional<T> value;
        bool sender_gone = false;
        std::shared_ptr<WakeChannel> wake = std::make_shared<WakeChannel>();
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept
        {
            if (this != &other) {
                drop();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        ~Sender() { drop(); }

        void send(T value)
        {
            auto state = std::exchange(m_state, nullptr);
            if (!state)
                return;
            {
                std::lock_guard lock(state->mutex);
                state->value = std::move(value);
            }
            state->wake->raise();
        }

    private:
        void drop()
        {
            auto state = std::exchange(m_state, nullptr);
            if (!state)
                return;
            {
                std::lock_guard lock(state->mutex);
                state->sender_gone = true;
            }
            state->wake->raise();
        }
        std::shared_ptr<State> m_state;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }

        // The value when it came within `limit`; `end` tells how the wait ended.
        asio::awaitable<std::optional<T>> wait(std::optional<std::chrono::nanoseconds> limit, OneShotEnd& end)
        {
            co_await WakeChannel::wait(m_state->wake, limit);
            std::lock_guard lock(m_state->mutex);
            if (m_state->value) {
                end = OneShotEnd::Value;
                co_return std::move(m_state->value);
            }
            end = m_state->sender_gone ? OneShotEnd::Dropped : OneShotEnd::TimedOut;
            co_return std::nullopt;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    static std::pair<Sender, Receiver> make()
    {
        auto state = std::make_shared<State>();
        return { Sender(state), Receiver(state) };
    }
};

}

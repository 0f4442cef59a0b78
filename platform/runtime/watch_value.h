// A value that writers replace from any thread and tasks wait on for a change, each seeing the
// latest value; every change wakes every waiter.
#pragma once

#include "platform/runtime/wake_channel.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace ampora::runtime {

template<typename T>
class WatchValue {
public:
    explicit WatchValue(T initial = {})
        : m_value(std::move(initial))
    {
    }

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    // Replaces the value and wakes every waiter.
    void set(T value)
    {
        std::vector<std::shared_ptr<WakeChannel>> woken;
        {
            std::lock_guard lock(m_mutex);
            m_value = std::move(value);
            ++m_version;
            woken.swap(m_waiters);
        }
        for (auto& waiter : woken)
            waiter->raise();
    }

    template<typename Change>
    void modify(Change change)
    {
        std::vector<std::shared_ptr<WakeChannel>> woken;
        {
            std::lock_guard lock(m_mutex);
            change(m_value);
            ++m_version;
            woken.swap(m_waiters);
        }
        for (auto& waiter : woken)
            waiter->raise();
    }

    // The number of changes so far; a waiter passes it back to hear of every later change.
    uint64_t version() const
    {
        std::lock_guard lock(m_mutex);
        return m_version;
    }

    // Waits until a change after `seen_version`, at most `limit`; true when one came.
    asio::awaitable<bool> changed_since(uint64_t seen_version, std::optional<std::chrono::nanoseconds> limit)
    {
        auto channel = std::make_shared<WakeChannel>();
        {
            std::lock_guard lock(m_mutex);
            if (m_version != seen_version)
                co_return true;
            m_waiters.push_back(channel);
        }
        bool woken = co_await WakeChannel::wait(channel, limit);
        if (!woken) {
            std::lock_guard lock(m_mutex);
            std::erase(m_waiters, channel);
        }
        co_return woken;
    }

    // Waits until `ready` holds for the value, at most `limit`; the value's state then.
    template<typename Ready>
    asio::awaitable<bool> wait_until(Ready ready, std::optional<std::chrono::nanoseconds> limit)
    {
        auto deadline = limit ? std::optional(std::chrono::steady_clock::now() + *limit) : std::nullopt;
        while (true) {
            uint64_t seen = 0;
            {
                std::lock_guard lock(m_mutex);
                if (ready(m_value))
                    co_return true;
                seen = m_version;
            }
            std::optional<std::chrono::nanoseconds> left;
            if (deadline) {
                left = *deadline - std::chrono::steady_clock::now();
                if (left->count() <= 0)
                    co_return false;
            }
            if (!co_await changed_since(seen, left)) {
                std::lock_guard lock(m_mutex);
                co_return ready(m_value);
            }
        }
    }

private:
    mutable std::mutex m_mutex;
    T m_value;
    uint64_t m_version = 0;
    std::vector<std::shared_ptr<WakeChannel>> m_waiters;
};

}

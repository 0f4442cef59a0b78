// A single-use wake-up that one side raises from any thread and one task awaits with a time
// limit; the building block of the watch value and the one-shot slot.
#pragma once

#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace ampora::runtime {

class WakeChannel {
public:
    WakeChannel()
        : m_channel(context().get_executor(), 1)
    {
    }

    // Wakes the waiter, now or when it starts waiting; later calls do nothing.
    void raise() { m_channel.try_send(boost::system::error_code {}); }

    // True when raised, false when `limit` passed first; no limit waits for the raise alone.
    static asio::awaitable<bool> wait(std::shared_ptr<WakeChannel> self, std::optional<std::chrono::nanoseconds> limit)
    {
        std::optional<asio::steady_timer> timer;
        auto timed_out = std::make_shared<std::atomic<bool>>(false);
        if (limit) {
            timer.emplace(context());
            timer->expires_after(*limit);
            timer->async_wait([self, timed_out](boost::system::error_code error) {
                if (!error) {
                    timed_out->store(true);
                    self->raise();
                }
            });
        }
        co_await self->m_channel.async_receive(asio::use_awaitable);
        if (timer)
            timer->cancel();
        co_return !timed_out->load();
    }

private:
    asio::experimental::concurrent_channel<void(boost::system::error_code)> m_channel;
};

}

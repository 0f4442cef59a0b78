/*
 * Runs the semaphore on one thread: coroutines queue on an io_context that the test pumps by hand,
 * so the order of the log does not depend on timing. A separate test follows one permit through a
 * move and probes with try_acquire.
 */
#include "platform/runtime/semaphore.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace asio = boost::asio;
using ampora::runtime::Semaphore;

TEST(Semaphore, WaitersAreAdmittedInArrivalOrderOneAtATime)
{
    asio::io_context io;
    Semaphore slot(1);
    std::vector<std::string> log;
    std::optional<Semaphore::Permit> first = slot.try_acquire();
    ASSERT_TRUE(first);
    EXPECT_FALSE(slot.try_acquire());

    for (std::string name : { "a", "b", "c" }) {
        asio::co_spawn(
            io,
            [&, name]() -> asio::awaitable<void> {
                auto permit = co_await slot.acquire();
                log.push_back(name + "+");
                // Yields with the permit still held, giving the other coroutines a chance to log
                // between "+" and "-" if more than one were admitted.
                co_await asio::post(io, asio::use_awaitable);
                log.push_back(name + "-");
            },
            asio::detached);
    }
    // Spawned coroutines count as outstanding work, so poll rather than run.
    io.poll();
    EXPECT_TRUE(log.empty());

    first.reset();
    io.restart();
    io.run();
    EXPECT_EQ(log, (std::vector<std::string> { "a+", "a-", "b+", "b-", "c+", "c-" }));
    EXPECT_TRUE(slot.try_acquire());
}

TEST(Semaphore, APermitMovedIntoOtherWorkIsReturnedWhenThatWorkEnds)
{
    Semaphore slot(1);
    auto permit = slot.try_acquire();
    ASSERT_TRUE(permit);
    {
        auto carried = std::move(*permit);
        // The optional still holds a moved-from permit with no state, so this reset returns
        // nothing and the probe below finds none.
        permit.reset();
        EXPECT_FALSE(slot.try_acquire());
    }
    EXPECT_TRUE(slot.try_acquire());
}

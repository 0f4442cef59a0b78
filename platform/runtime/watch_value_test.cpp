/*
 * Checks how waits end: by a change or a value, by the sender going away, or by the time limit.
 * Limits meant to expire are a few milliseconds, while those that a wake-up should beat are five
 * seconds, so a slow machine does not turn a wake-up into a timeout.
 */
#include "platform/runtime/block_on.h"
#include "platform/runtime/one_shot.h"
#include "platform/runtime/watch_value.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono;
using ampora::runtime::block_on;

TEST(WatchValue, WaitEndsAtAChangeOrTheLimit)
{
    ampora::runtime::WatchValue<int> value(0);
    auto seen = value.version();
    auto started = steady_clock::now();
    EXPECT_FALSE(block_on(value.changed_since(seen, milliseconds(50))));
    EXPECT_GE(steady_clock::now() - started, milliseconds(50));

    std::thread writer([&] {
        std::this_thread::sleep_for(milliseconds(30));
        value.set(5);
    });
    // Passing the old `seen` makes this hold whichever comes first: a write before registration
    // shows as a newer version, a later one raises the channel.
    EXPECT_TRUE(block_on(value.changed_since(seen, seconds(5))));
    writer.join();
    EXPECT_EQ(value.get(), 5);
    // A change before the wait ends it at once.
    EXPECT_TRUE(block_on(value.changed_since(seen, seconds(5))));
    // The predicate is tested before the deadline, so a value that already fits succeeds however
    // short the limit.
    EXPECT_TRUE(block_on(value.wait_until([](int v) { return v == 5; }, milliseconds(1))));
}

TEST(OneShot, ValueDropAndTimeOut)
{
    using Slot = ampora::runtime::OneShot<std::string>;
    ampora::runtime::OneShotEnd end {};
    {
        auto [sender, receiver] = Slot::make();
        sender.send("yes");
        auto got = block_on(receiver.wait(seconds(5), end));
        EXPECT_EQ(end, ampora::runtime::OneShotEnd::Value);
        EXPECT_EQ(got, "yes");
    }
    {
        auto [sender, receiver] = Slot::make();
        {
            auto gone = std::move(sender);
        }
        EXPECT_FALSE(block_on(receiver.wait(seconds(5), end)).has_value());
        EXPECT_EQ(end, ampora::runtime::OneShotEnd::Dropped);
    }
    {
        auto [sender, receiver] = Slot::make();
        // `sender` is still in scope, so the slot is not marked as dropped.
        EXPECT_FALSE(block_on(receiver.wait(milliseconds(20), end)).has_value());
        EXPECT_EQ(end, ampora::runtime::OneShotEnd::TimedOut);
    }
}

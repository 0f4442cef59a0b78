// Tests of the idle writer's attempts: made after a quiet spell, repeated while they find the
// library busy, and once more when asked again during one.
#include "library/idle_index_writer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillon_lib::library {
namespace {

using namespace std::chrono_literals;

// Drives the writer with counting callbacks and short quiet spells. Each test uses wait() to let
// the requested attempts finish before it compares the counter.
TEST(IdleIndexWriter, AnAttemptThatFindsTheLibraryBusyIsMadeAgainUntilItIsDone)
{
    std::atomic<int> attempts = 0;
    IdleIndexWriter writer([&] { return ++attempts >= 3; }, 5ms);
    // Nothing has been asked for and no thread has started, so this returns at once.
    writer.wait();
    EXPECT_EQ(attempts, 0);
    writer.wake();
    writer.wait();
    EXPECT_EQ(attempts, 3);
    // The counter already stands at 3, so the fourth call answers true on its first try.
    writer.wake();
    writer.wait();
    EXPECT_EQ(attempts, 4);
}

TEST(IdleIndexWriter, EachWakeStartsTheQuietSpellAgain)
{
    std::atomic<int> attempts = 0;
    IdleIndexWriter writer(
        [&] {
            ++attempts;
            return true;
        },
        200ms);
    writer.wake();
    std::this_thread::sleep_for(100ms);
    const auto last_wake = std::chrono::steady_clock::now();
    writer.wake();
    writer.wait();
    EXPECT_GE(std::chrono::steady_clock::now() - last_wake, 200ms);
    EXPECT_EQ(attempts, 1);
}

TEST(IdleIndexWriter, AWakeDuringAnAttemptAsksForAnother)
{
    std::atomic<int> attempts = 0;
    IdleIndexWriter* self = nullptr;
    IdleIndexWriter writer(
        [&] {
            if (++attempts == 1)
                self->wake();
            return true;
        },
        5ms);
    // Set before the first wake, because the callback follows this pointer and runs only after a
    // wake.
    self = &writer;
    writer.wake();
    writer.wait();
    EXPECT_EQ(attempts, 2);
}

}
}

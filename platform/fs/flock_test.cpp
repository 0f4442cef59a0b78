// Non-blocking exclusive locks: taken, refused as busy while another open file holds one, errors.
#include "platform/fs/flock.h"

#include "platform/fs/unique_fd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ampora::fs {
namespace {

TEST(TryLockExclusive, IsBusyWhileAnotherOpenFileHoldsTheLock)
{
    char path[] = "/tmp/ampora-flock-XXXXXX";
    UniqueFd first(::mkstemp(path));
    ASSERT_TRUE(first);
    UniqueFd second(::open(path, O_RDONLY | O_CLOEXEC));
    ::unlink(path);
    ASSERT_TRUE(second);

    EXPECT_EQ(try_lock_exclusive(first.get()).value(), LockAttempt::Locked);
    EXPECT_EQ(try_lock_exclusive(second.get()).value(), LockAttempt::Busy);
    first.reset();
    EXPECT_EQ(try_lock_exclusive(second.get()).value(), LockAttempt::Locked);

    auto closed = try_lock_exclusive(-1);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().os_code, EBADF);
}

}
}

// Exclusive advisory locks on open descriptors (held until the descriptor is closed).
#pragma once

#include "platform/error.h"

#include <cerrno>
#include <sys/file.h>

namespace ampora::fs {

// Waits for an exclusive flock on `fd`; 0 on success, else the errno value.
[[nodiscard]] inline int lock_exclusive(int fd)
{
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Gives up a lock taken on `fd` while the descriptor stays open.
inline void unlock(int fd) { ::flock(fd, LOCK_UN); }

enum class LockAttempt { Locked, Busy };

// Takes an exclusive flock on `fd` without waiting: Busy while another open file holds one.
[[nodiscard]] inline Result<LockAttempt> try_lock_exclusive(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return LockAttempt::Busy;
        if (errno != EINTR)
            return fail(os_error(errno));
    }
    return LockAttempt::Locked;
}

}

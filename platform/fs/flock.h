// Exclusive advisory locks on open descriptors (held until the descriptor is closed).
#pragma once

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

}

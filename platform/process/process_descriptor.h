// A process descriptor (pidfd) for a child, readable once the child has exited.
#pragma once

#include <cerrno>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace ampora::process {

// The descriptor, or -1 with errno set where the system has none.
inline int open_process_descriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}

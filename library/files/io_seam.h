// The system calls that make a file change durable (write, fsync, rename), behind a seam tests can
// make fail, so that tests prove an interrupted change loses nothing; and the opens of folders and
// files by name, which tests count to show what a job touches.
#pragma once

#include "platform/error.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace quillon_lib::library::files {

enum class IoStep { Write, Fsync, Rename };

// What one call of a step should do instead of its normal work.
struct IoFault {
    // Non-zero: the call fails with this error number and does nothing.
    int error = 0;
    // For writes: the call accepts at most this many bytes (0 makes it accept none).
    std::optional<size_t> accept;

    static IoFault none() { return {}; }
    static IoFault fail(int error) { return { error, std::nullopt }; }
    static IoFault short_write(size_t accept) { return { 0, accept }; }
};

// Asked before each step; `name` is the file written or flushed ("." for a folder flush), or the
// source name of a rename.
using IoFaultHook = std::function<IoFault(IoStep step, std::string_view name)>;

// Installs a hook for the whole process while it lives (tests only; one at a time).
class ScopedIoFaults {
public:
    explicit ScopedIoFaults(IoFaultHook hook);
    ~ScopedIoFaults();
    ScopedIoFaults(const ScopedIoFaults&) = delete;
    ScopedIoFaults& operator=(const ScopedIoFaults&) = delete;

    // Every call of `step` fails with `error`, after the first `skip` calls of it have run normally.
    static IoFaultHook failing(IoStep step, int error, int skip = 0);

private:
    IoFaultHook m_previous;
};

// Told the name of each folder or file opened by name, never changing what the open does.
using IoOpenWatch = std::function<void(std::string_view name)>;

// Installs a watch for the whole process while it lives (tests only; one at a time).
class ScopedOpenWatch {
public:
    explicit ScopedOpenWatch(IoOpenWatch watch);
    ~ScopedOpenWatch();
    ScopedOpenWatch(const ScopedOpenWatch&) = delete;
    ScopedOpenWatch& operator=(const ScopedOpenWatch&) = delete;

private:
    IoOpenWatch m_previous;
};

namespace io {

// Each behaves like the system call of the same name (errno set on failure), unless a hook says
// otherwise. fsync retries when interrupted.
ssize_t write(int fd, const void* data, size_t size, std::string_view name);
// Writes all of `bytes` through `write`, again after an interruption or a short write; none when
// all were written.
[[nodiscard]] std::optional<ampora::Error> write_all(int fd, std::string_view bytes, std::string_view name);
int fsync(int fd, std::string_view name);
// flags: 0 or RENAME_NOREPLACE.
int rename(int from_dir, std::string_view from, int to_dir, std::string_view to, unsigned flags);
// `name` must be a NUL-terminated text.
int openat(int dir, std::string_view name, int flags, mode_t mode = 0);

}

}

// The fault seam of the durable file steps.
#include "library/files/io_seam.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

namespace quillon_lib::library::files {

namespace {

std::mutex g_hook_mutex;
IoFaultHook g_hook;
// Checked first so that the normal path takes no lock.
std::atomic<bool> g_hooked { false };
IoOpenWatch g_watch;
std::atomic<bool> g_watched { false };

IoFault ask(IoStep step, std::string_view name)
{
    if (!g_hooked.load(std::memory_order_acquire))
        return IoFault::none();
    IoFaultHook hook;
    {
        std::lock_guard lock(g_hook_mutex);
        hook = g_hook;
    }
    return hook ? hook(step, name) : IoFault::none();
}

}

ScopedIoFaults::ScopedIoFaults(IoFaultHook hook)
{
    std::lock_guard lock(g_hook_mutex);
    m_previous = std::exchange(g_hook, std::move(hook));
    g_hooked.store(static_cast<bool>(g_hook), std::memory_order_release);
}

ScopedIoFaults::~ScopedIoFaults()
{
    std::lock_guard lock(g_hook_mutex);
    g_hook = std::move(m_previous);
    g_hooked.store(static_cast<bool>(g_hook), std::memory_order_release);
}

ScopedOpenWatch::ScopedOpenWatch(IoOpenWatch watch)
{
    std::lock_guard lock(g_hook_mutex);
    m_previous = std::exchange(g_watch, std::move(watch));
    g_watched.store(static_cast<bool>(g_watch), std::memory_order_release);
}

ScopedOpenWatch::~ScopedOpenWatch()
{
    std::lock_guard lock(g_hook_mutex);
    g_watch = std::move(m_previous);
    g_watched.store(static_cast<bool>(g_watch), std::memory_order_release);
}

IoFaultHook ScopedIoFaults::failing(IoStep step, int error, int skip)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [=](IoStep asked, std::string_view) {
        if (asked != step || seen->fetch_add(1) < skip)
            return IoFault::none();
        return IoFault::fail(error);
    };
}

namespace io {

ssize_t write(int fd, const void* data, size_t size, std::string_view name)
{
    IoFault fault = ask(IoStep::Write, name);
    if (fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    if (fault.accept && *fault.accept < size)
        size = *fault.accept;
    if (size == 0)
        return 0;
    return ::write(fd, data, size);
}

std::optional<ampora::Error> write_all(int fd, std::string_view bytes, std::string_view name)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t got = write(fd, bytes.data() + written, bytes.size() - written, name);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ampora::os_error(errno);
        }
        if (got == 0)
            return ampora::Error { "failed to write whole buffer" };
        written += static_cast<size_t>(got);
    }
    return std::nullopt;
}

int fsync(int fd, std::string_view name)
{
    IoFault fault = ask(IoStep::Fsync, name);
    if (fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int rename(int from_dir, std::string_view from, int to_dir, std::string_view to, unsigned flags)
{
    IoFault fault = ask(IoStep::Rename, from);
    if (fault.error != 0) {
        errno = fault.error;
        return -1;
    }
    std::string from_text(from);
    std::string to_text(to);
    return ::renameat2(from_dir, from_text.c_str(), to_dir, to_text.c_str(), flags);
}

int openat(int dir, std::string_view name, int flags, mode_t mode)
{
    if (g_watched.load(std::memory_order_acquire)) {
        IoOpenWatch watch;
        {
            std::lock_guard lock(g_hook_mutex);
            watch = g_watch;
        }
        if (watch)
            watch(name);
    }
    return ::openat(dir, name.data(), flags, mode);
}

}

}

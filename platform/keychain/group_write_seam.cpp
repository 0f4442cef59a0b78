// The crash seam of the grouped-item change.
#include "platform/keychain/group_write_seam.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace ampora::keychain {

namespace {

// Keeps one process-wide hook: a scope object swaps it in and puts the earlier one back when
// destroyed, and the step check asks it. The flag is written under the same mutex as the hook, so
// it follows whether one is set.
std::mutex g_group_crash_mutex;
GroupWriteCrash g_group_crash;
// Checked first so that the normal path takes no lock.
std::atomic<bool> g_group_crash_hooked { false };

}

ScopedGroupWriteCrash::ScopedGroupWriteCrash(GroupWriteCrash hook)
{
    std::lock_guard lock(g_group_crash_mutex);
    m_previous = std::exchange(g_group_crash, std::move(hook));
    g_group_crash_hooked.store(static_cast<bool>(g_group_crash), std::memory_order_release);
}

ScopedGroupWriteCrash::~ScopedGroupWriteCrash()
{
    std::lock_guard lock(g_group_crash_mutex);
    g_group_crash = std::move(m_previous);
    g_group_crash_hooked.store(static_cast<bool>(g_group_crash), std::memory_order_release);
}

bool group_write_crashes_before(GroupWriteStep step)
{
    if (!g_group_crash_hooked.load(std::memory_order_acquire))
        return false;
    GroupWriteCrash hook;
    {
        // Only the copy is made under the lock; a hook that installs another one would otherwise
        // deadlock.
        std::lock_guard lock(g_group_crash_mutex);
        hook = g_group_crash;
    }
    return hook && hook(step);
}

}

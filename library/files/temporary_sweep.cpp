// The sweep of a folder's atomic-write temporaries under its lock.
#include "library/files/temporary_sweep.h"

#include "platform/fs/flock.h"

namespace quillon_lib::library::files {

void sweep_unlocked_temporaries(const Dir& folder)
{
    auto attempt = ampora::fs::try_lock_exclusive(folder.fd());
    if (!attempt || *attempt != ampora::fs::LockAttempt::Locked)
        return;
    auto entries = folder.names();
    bool removed = false;
    for (const auto& entry : entries ? *entries : std::vector<DirEntry> {}) {
        if (entry.kind == EntryKind::File && atomic_temporary_name(entry.name))
            removed |= folder.remove(entry.name).has_value();
    }
    if (removed)
        ampora::discard(folder.sync());
    ampora::fs::unlock(folder.fd());
}

}

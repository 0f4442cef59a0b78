// The steps of a grouped-item change, behind a seam tests can stop at as a crash would, so that
// tests prove the item is always either the old or the new one.
#pragma once

#include <functional>

namespace ampora::keychain {

enum class GroupWriteStep {
    Create, // the one call that writes the new item, attributes and secret together
    RemoveSuperseded, // removing the item the new one replaces
};

// Asked before each step: true ends the change there, as if the process had died.
using GroupWriteCrash = std::function<bool(GroupWriteStep step)>;

// Installs a hook for the whole process while it lives (tests only; one at a time).
class ScopedGroupWriteCrash {
public:
    explicit ScopedGroupWriteCrash(GroupWriteCrash hook);
    ~ScopedGroupWriteCrash();
    ScopedGroupWriteCrash(const ScopedGroupWriteCrash&) = delete;
    ScopedGroupWriteCrash& operator=(const ScopedGroupWriteCrash&) = delete;

private:
    GroupWriteCrash m_previous;
};

// Whether the installed hook ends the change before `step`.
bool group_write_crashes_before(GroupWriteStep step);

}

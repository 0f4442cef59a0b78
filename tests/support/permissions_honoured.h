// Makes permission bits count for the calling thread even when it runs as root, by setting aside
// the capabilities that let root read and search past them; gives them back at the end. A file
// made unreadable with chmod 000 is then unreadable to the code under test as it is to a person.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillon_lib::testing {

class PermissionsHonoured {
public:
    PermissionsHonoured()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (::syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_lowered = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~PermissionsHonoured()
    {
        if (!m_lowered)
            return;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        ::syscall(SYS_capset, &header, m_saved);
    }
    PermissionsHonoured(const PermissionsHonoured&) = delete;
    PermissionsHonoured& operator=(const PermissionsHonoured&) = delete;

    // Whether a chmod 000 file is now unreadable here: false only for a root that could not lower them.
    bool honoured() const { return ::geteuid() != 0 || m_lowered; }

private:
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};

}

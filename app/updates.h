// The update checker's application-wide state: busy flag and the version the person declined.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace quillon_lib::updates {

class Updates {
public:
    // Claims the checker; false when a check or install is already running.
    bool try_begin() { return !m_busy.exchange(true); }
    void end() { m_busy = false; }
    bool busy() const { return m_busy; }

    void decline(std::string version)
    {
        std::lock_guard lock(m_mutex);
        m_declined = std::move(version);
    }
    std::optional<std::string> declined() const
    {
        std::lock_guard lock(m_mutex);
        return m_declined;
    }

private:
    std::atomic<bool> m_busy { false };
    mutable std::mutex m_mutex;
    std::optional<std::string> m_declined;
};

}

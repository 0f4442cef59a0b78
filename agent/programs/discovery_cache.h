// The host's last discovery of each agent program, reused while it says the program is usable.
#pragma once

#include "agent/programs/program_discovery.h"
#include "platform/runtime/semaphore.h"

#include <boost/asio/awaitable.hpp>

#include <map>

namespace pellam_agent::discover {

enum class Refresh {
    // A usable earlier result is answered as it is.
    WhenUnusable,
    // The program is probed again whatever the cache holds.
    Always,
};

class DiscoveryCache {
public:
    explicit DiscoveryCache(Settings settings)
        : m_settings(std::move(settings))
    {
    }

    // One caller at a time, in arrival order, across the whole probe: a caller that waited sees
    // what the one before it stored.
    [[nodiscard]] boost::asio::awaitable<Discovery> discover(Harness program, Refresh refresh);

private:
    Settings m_settings;
    ampora::runtime::Semaphore m_lock { 1 };
    // Touched only under m_lock.
    std::map<Harness, Discovery> m_entries;
};

}

// Cached program discovery.
#include "agent/programs/discovery_cache.h"

namespace pellam_agent::discover {

boost::asio::awaitable<Discovery> DiscoveryCache::discover(Harness program, Refresh refresh)
{
    auto permit = co_await m_lock.acquire();
    if (refresh == Refresh::WhenUnusable) {
        // A failed probe is stored too but never served: the person may have fixed it since.
        if (auto cached = m_entries.find(program); cached != m_entries.end() && cached->second.usable())
            co_return cached->second;
    }
    Discovery found = co_await discover::discover(m_settings, program);
    m_entries.insert_or_assign(program, found);
    co_return found;
}

}

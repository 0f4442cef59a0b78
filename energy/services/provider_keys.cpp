// The process's key lookup for direct requests.
#include "energy/services/provider_keys.h"

#include <mutex>
#include <utility>

namespace quillon_lib::energy_snapshot {

namespace {

std::mutex key_lookup_mutex;

KeyLookup& installed_key_lookup()
{
    static KeyLookup lookup;
    return lookup;
}

}

KeyLookup set_key_lookup(KeyLookup lookup)
{
    std::lock_guard lock(key_lookup_mutex);
    return std::exchange(installed_key_lookup(), std::move(lookup));
}

std::optional<ampora::keychain::Secret> provider_key(KeyOwner owner)
{
    KeyLookup lookup;
    {
        std::lock_guard lock(key_lookup_mutex);
        lookup = installed_key_lookup();
    }
    if (!lookup)
        return std::nullopt;
    return lookup(owner);
}

}

// Hands the captures these provider keys for one test, in place of the credential store.
#pragma once

#include "energy/snapshot/provider_keys.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace ampora::fakes {

class KeysAre {
public:
    using KeyOwner = quillon_lib::energy_snapshot::KeyOwner;

    explicit KeysAre(std::map<KeyOwner, std::string> keys)
        : m_previous(quillon_lib::energy_snapshot::set_key_lookup([keys = std::move(keys)](KeyOwner owner) {
            auto found = keys.find(owner);
            return found == keys.end() ? std::nullopt : std::optional<keychain::Secret>(std::in_place, found->second);
        }))
    {
    }
    ~KeysAre() { quillon_lib::energy_snapshot::set_key_lookup(std::move(m_previous)); }
    KeysAre(const KeysAre&) = delete;
    KeysAre& operator=(const KeysAre&) = delete;

private:
    quillon_lib::energy_snapshot::KeyLookup m_previous;
};

}

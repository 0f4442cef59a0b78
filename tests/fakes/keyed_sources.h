// Guards that point the keyed source requests at a test's keys, addresses and curl program for one
// test, and put the process's own back afterwards.
#pragma once

#include "energy/services/direct_addresses.h"
#include "energy/services/provider_keys.h"
#include "energy/sources/fetch_public.h"

#include <map>
#include <optional>
#include <string>

namespace ampora::fakes {

// Hands the sources these keys; an owner left out has none.
class KeysAre {
public:
    using KeyOwner = quillon_lib::energy_snapshot::KeyOwner;
    explicit KeysAre(std::map<KeyOwner, std::string> keys)
        : m_previous(quillon_lib::energy_snapshot::set_key_lookup([keys = std::move(keys)](KeyOwner owner) {
            auto found = keys.find(owner);
            return found == keys.end() ? std::nullopt
                                       : std::optional<ampora::keychain::Secret>(std::in_place, found->second);
        }))
    {
    }
    ~KeysAre() { quillon_lib::energy_snapshot::set_key_lookup(std::move(m_previous)); }
    KeysAre(const KeysAre&) = delete;
    KeysAre& operator=(const KeysAre&) = delete;

private:
    quillon_lib::energy_snapshot::KeyLookup m_previous;
};

// Changes some of the direct services' addresses.
class AddressesAre {
public:
    template<typename Change>
    explicit AddressesAre(Change change)
    {
        auto addresses = quillon_lib::energy_snapshot::direct_addresses();
        change(addresses);
        m_previous = quillon_lib::energy_snapshot::testing::replace_direct_addresses(std::move(addresses));
    }
    ~AddressesAre() { quillon_lib::energy_snapshot::testing::replace_direct_addresses(m_previous); }
    AddressesAre(const AddressesAre&) = delete;
    AddressesAre& operator=(const AddressesAre&) = delete;

private:
    quillon_lib::energy_snapshot::DirectAddresses m_previous;
};

// Runs the keyed requests with another curl program.
class KeyedCurlIs {
public:
    explicit KeyedCurlIs(std::filesystem::path program)
        : m_previous(quillon_lib::energy_snapshot::supplemental::testing::replace_public_curl(std::move(program)))
    {
    }
    ~KeyedCurlIs() { quillon_lib::energy_snapshot::supplemental::testing::replace_public_curl(m_previous); }
    KeyedCurlIs(const KeyedCurlIs&) = delete;
    KeyedCurlIs& operator=(const KeyedCurlIs&) = delete;

private:
    std::filesystem::path m_previous;
};

}

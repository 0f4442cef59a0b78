// The grouped item's key map, its data form, and the verified in-memory copy of it that spares the
// person an approval for every fetch.
#pragma once

#include "app/credentials/keychain_store.h"
#include "platform/time/clock.h"

#include <array>
#include <chrono>
#include <optional>
#include <variant>
#include <vector>

namespace quillon_lib::credentials {

using Instant = std::chrono::steady_clock::time_point;

// How long a key read from the keyring is served from memory: eight hours of a clock that stops
// while the machine sleeps.
inline constexpr std::chrono::seconds authorization_window { 28800 };

// One key of the authorized-key list: read from a provider's single item while the item had
// `stamp`.
struct AuthorizedKey {
    Secret key;
    Instant expiry;
    Stamp stamp;
    Provider provider;
};

namespace shared {

// Provider keys in provider order; every text is wiped when replaced, removed or dropped.
class Keys {
public:
    void set(Provider provider, std::optional<Secret> key) { m_keys[index_of(provider)] = std::move(key); }
    const Secret* get(Provider provider) const
    {
        auto& slot = m_keys[index_of(provider)];
        return slot ? &*slot : nullptr;
    }
    bool has(Provider provider) const { return m_keys[index_of(provider)].has_value(); }
    uint16_t mask() const;
    Keys copy() const;
    std::optional<Secret> copy_of(Provider provider) const;

private:
    std::array<std::optional<Secret>, provider_count> m_keys;
};

// The item's data: a compact JSON object of the saved keys in provider order; "{}" when empty.
Secret serialise(const Keys& keys);
// Reads the data back; none when it is not a JSON object of provider names and strings.
std::optional<Keys> parse(std::string_view data);

struct Gathering {
    const std::vector<AuthorizedKey>& authorized;
};
struct Saving {
    Provider provider;
    const Secret& key;
};
struct Removal {
    Provider provider;
};
struct Adoption {
    Provider provider;
    const Stamp& stamp;
    const Secret& key;
};
// The four read-modify-write edits of the grouped item.
using Edit = std::variant<Gathering, Saving, Removal, Adoption>;

// A verified copy of the grouped item. The operations take the session's slot for it; callers
// hold the credential session's mutex, and the key-group lock around every edit.
struct Cache {
    Instant expiry;
    Keys keys;
    uint16_t mask = 0;
    std::optional<Stamp> stamp;

    using Slot = std::optional<Cache>;

    // The item's keys, which must match the expected mask and each pass the accepted-key rule.
    static Result<Keys> read(const mac_keychain::Group& group, uint16_t expected_mask);
    // The provider's key from the cache while the item is unchanged, else from the item.
    static Result<std::optional<Secret>> lookup(
        Slot& slot, const mac_keychain::Group& group, Provider provider, const ampora::Clock& clock);
    // The whole map of a present item.
    static Result<Keys> use_keys(Slot& slot, const mac_keychain::Group& group, const GroupPresent& status, Instant now);
    // Only makes sure the cache is filled.
    static Result<void> fill(Slot& slot, const mac_keychain::Group& group, const GroupPresent& status, Instant now);
    static Result<void> edit(
        Slot& slot, const mac_keychain::Items& items, const Edit& edit, const ampora::Clock& clock);
};

}

}

// The key store's view of the system keyring: the grouped item holding every saved key, and the
// single per-provider items of the earlier layout, with the texts the person reads. (The
// namespace keeps the store layer's established name.)
#pragma once

#include "app/credentials/provider.h"
#include "platform/error.h"
#include "platform/keychain/keychain.h"

#include <optional>
#include <string>

namespace quillon_lib::credentials {

using ampora::Result;
using ampora::keychain::Keychain;
using ampora::keychain::Stamp;

inline constexpr std::string_view group_account = "Ampora grouped provider keys v1";

// The grouped item as a status query sees it.
struct GroupPresent {
    uint16_t mask = 0;
    std::optional<Stamp> stamp;
    bool operator==(const GroupPresent&) const = default;
};

// An error text; absent (no value); or present with its mask and, when one exists, its stamp.
using GroupStatus = Result<std::optional<GroupPresent>>;

namespace mac_keychain {

// The keyring and the service name all of the program's items live under.
struct Items {
    Keychain& keychain;
    std::string service;
};

class Group {
public:
    explicit Group(const Items& items)
        : m_items(items)
    {
    }

    GroupStatus info() const;
    // The item's data, which may ask the person to allow the access.
    Result<ampora::keychain::Secret> read() const;
    Result<void> write(uint16_t mask, const ampora::keychain::Secret& data) const;

private:
    const Items& m_items;
};

struct Presence {
    bool present = false;
    // False when the keyring could not answer the question.
    bool answered = false;
};

Presence presence(const Items& items, Provider provider);
std::optional<Stamp> stamp(const Items& items, Provider provider);
// Deletes the provider's single item; a missing one counts as deleted.
Result<void> remove(const Items& items, Provider provider);
// The single item's data as text.
std::expected<ampora::keychain::Secret, ampora::keychain::ReadFailure> read_single(
    const Items& items, Provider provider);

// The person's text for a failed data read.
std::string store_error(const ampora::keychain::ReadFailure& failure);

}

}

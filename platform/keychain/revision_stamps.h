// Revision stamps: a digest that proves, within one process, that a keyring item has not changed
// since it was last looked at. They rest on the keyring's change notifications.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ampora::keychain {

using Stamp = std::array<uint8_t, 32>;

// Seconds between 1970-01-01 and 2001-01-01, the epoch the stamp's date is counted from.
inline constexpr double stamp_epoch_offset = 978307200.0;

// What the change observer saw.
enum class KeychainEvent {
    ItemUpdated, // an item was created, replaced or changed
    ItemDeleted,
    Locked, // the default keyring was locked or unlocked
    DefaultChanged, // the default keyring, or the service behind it, changed
};

// The change counter and the item revision table of one keyring connection.
class StampBook {
public:
    // Revision tables hold at most this many entries before they are emptied.
    static constexpr size_t max_revisions = 32;

    uint64_t change_counter() const { return m_counter.load(); }
    void count_change() { m_counter.fetch_add(1); }

    // The observer's entry point: item events forget that item's revision, every other event
    // moves the counter (which changes every stamp).
    void changed_keychain(KeychainEvent event, std::optional<std::string_view> item);

    // Forgets the revision of one item; without an item every stamp changes instead.
    void am_invalidate_changed_credential(std::optional<std::string_view> reference);

    // The item's revision number, taking the next number of the sequence when it has none.
    uint64_t item_revision(std::string_view reference);

    // SHA-256 of reference, date (seconds since 2001 as a little-endian double), counter and
    // revision (both little-endian 64-bit). None while the counter is 0, or without a non-empty
    // reference or a date.
    std::optional<Stamp> stamp(std::string_view reference, std::optional<double> modified_since_2001, uint64_t counter);

    size_t revision_entries() const;

private:
    std::atomic<uint64_t> m_counter { 0 };
    mutable std::mutex m_lock;
    std::map<std::string, uint64_t, std::less<>> m_revisions;
    uint64_t m_next_revision = 1;
};

}

// Change counter, item revisions and stamp digests.
#include "platform/keychain/revision_stamps.h"

#include <sodium.h>

#include <bit>
#include <cstring>

namespace ampora::keychain {

namespace {

// Digests an item's reference, date, change counter and revision, so a change in one of them gives
// another stamp. An item event drops that item's revision and its next stamp takes a fresh number;
// other events move the counter, which enters every digest. The mutex guards the revision table
// and the next number, while the counter is atomic.
void hash_le64(crypto_hash_sha256_state& state, uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    crypto_hash_sha256_update(&state, bytes, sizeof bytes);
}

}

void StampBook::changed_keychain(KeychainEvent event, std::optional<std::string_view> item)
{
    switch (event) {
    case KeychainEvent::ItemUpdated:
    case KeychainEvent::ItemDeleted:
        am_invalidate_changed_credential(item);
        return;
    case KeychainEvent::Locked:
    case KeychainEvent::DefaultChanged:
        count_change();
        return;
    }
}

void StampBook::am_invalidate_changed_credential(std::optional<std::string_view> reference)
{
    if (!reference || reference->empty()) {
        count_change();
        return;
    }
    std::lock_guard lock(m_lock);
    if (auto found = m_revisions.find(*reference); found != m_revisions.end())
        m_revisions.erase(found);
}

uint64_t StampBook::item_revision(std::string_view reference)
{
    std::lock_guard lock(m_lock);
    if (auto found = m_revisions.find(reference); found != m_revisions.end())
        return found->second;
    // With 32 entries held, a new item empties the table first. The sequence does not restart, so
    // an item that had revision 5 returns with a higher number and its earlier stamps no longer
    // match.
    if (m_revisions.size() > max_revisions - 1)
        m_revisions.clear();
    uint64_t revision = m_next_revision++;
    m_revisions.emplace(std::string(reference), revision);
    return revision;
}

std::optional<Stamp> StampBook::stamp(
    std::string_view reference, std::optional<double> modified_since_2001, uint64_t counter)
{
    if (counter == 0 || reference.empty() || !modified_since_2001)
        return std::nullopt;
    uint64_t revision = item_revision(reference);

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // The reference goes in without its length; the three fields after it always take 24 bytes, so
    // different inputs cannot run together into the same bytes.
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(reference.data()), reference.size());
    hash_le64(state, std::bit_cast<uint64_t>(*modified_since_2001));
    hash_le64(state, counter);
    hash_le64(state, revision);
    Stamp stamp;
    crypto_hash_sha256_final(&state, stamp.data());
    return stamp;
}

size_t StampBook::revision_entries() const
{
    std::lock_guard lock(m_lock);
    return m_revisions.size();
}

}

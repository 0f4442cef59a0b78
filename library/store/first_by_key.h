// Finding the first of a list of keys equal to a given one by its hash, for lists of many keys
// looked up once each.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

// The first of a list of keys equal to a given one, found by its hash: slots probed in turn from the
// key's hash, filled in list order, so the first match met is the first in the list. Built once
// for a walk, it allocates nothing per key, unlike a hash map's nodes, and sorts nothing. Each
// slot keeps part of its key's hash beside the key's place, so a probe reads a key's text only
// when that part matches: the texts lie scattered in memory, and each read of one is a miss.
class FirstByKey {
public:
    explicit FirstByKey(const std::vector<std::string_view>& keys)
        : m_keys(keys)
        , m_slots(std::bit_ceil(keys.size() * 2 + 2), empty)
        , m_mask(m_slots.size() - 1)
        , m_repeated(keys.size())
    {
        for (uint32_t at = 0; at < keys.size(); ++at) {
            const size_t hash = std::hash<std::string_view> {}(keys[at]);
            size_t slot = hash & m_mask;
            for (; m_slots[slot] != empty; slot = (slot + 1) & m_mask) {
                if (!m_repeated[at] && same(m_slots[slot], hash, keys[at]))
                    m_repeated[at] = true;
            }
            m_slots[slot] = (uint64_t(tag(hash)) << 32) | at;
        }
    }

    std::optional<uint32_t> first(std::string_view key) const
    {
        const size_t hash = std::hash<std::string_view> {}(key);
        for (size_t slot = hash & m_mask; m_slots[slot] != empty; slot = (slot + 1) & m_mask) {
            if (same(m_slots[slot], hash, key))
                return uint32_t(m_slots[slot]);
        }
        return std::nullopt;
    }

    // Whether a key earlier in the list equals the one at `at`.
    bool repeated(uint32_t at) const { return m_repeated[at]; }

private:
    static constexpr uint64_t empty = UINT64_MAX;

    // The hash's high bits: its low bits already chose the slot.
    static uint32_t tag(size_t hash) { return uint32_t(hash >> 32); }

    bool same(uint64_t slot, size_t hash, std::string_view key) const
    {
        return uint32_t(slot >> 32) == tag(hash) && m_keys[uint32_t(slot)] == key;
    }

    const std::vector<std::string_view>& m_keys;
    std::vector<uint64_t> m_slots;
    size_t m_mask;
    std::vector<bool> m_repeated;
};

}

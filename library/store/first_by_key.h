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
// for a walk, it allocates nothing per key, unlike a hash map's nodes, and sorts nothing.
class FirstByKey {
public:
    explicit FirstByKey(const std::vector<std::string_view>& keys)
        : m_keys(keys)
        , m_slots(std::bit_ceil(keys.size() * 2 + 2), empty)
        , m_mask(m_slots.size() - 1)
    {
        for (uint32_t at = 0; at < keys.size(); ++at) {
            size_t slot = std::hash<std::string_view> {}(keys[at]) & m_mask;
            while (m_slots[slot] != empty)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = at;
        }
    }

    std::optional<uint32_t> first(std::string_view key) const
    {
        for (size_t slot = std::hash<std::string_view> {}(key)&m_mask; m_slots[slot] != empty;
             slot = (slot + 1) & m_mask) {
            if (m_keys[m_slots[slot]] == key)
                return m_slots[slot];
        }
        return std::nullopt;
    }

private:
    static constexpr uint32_t empty = UINT32_MAX;
    const std::vector<std::string_view>& m_keys;
    std::vector<uint32_t> m_slots;
    size_t m_mask;
};

}

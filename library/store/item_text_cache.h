// The last text read for each text item, kept as long as the process. The texts live in large
// blocks of their own, mapped outside the general heap: thousands of long excerpts kept there
// would scatter it, and every later allocation of the process would pay for that.
#pragma once

#include "platform/error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon_lib::library::store {

// The last read of one item's text: the text, or the problem reading it gave. The text stays
// valid until the item is read again, forgotten, or the cache moves its texts together.
struct CachedRead {
    std::string revision;
    ampora::Result<std::string_view> result;
};

class ItemTextCache {
public:
    ItemTextCache();
    ~ItemTextCache();
    ItemTextCache(const ItemTextCache&) = delete;
    ItemTextCache& operator=(const ItemTextCache&) = delete;

    [[nodiscard]] const CachedRead* find(const std::string& id) const;
    [[nodiscard]] bool contains(const std::string& id) const { return m_reads.contains(id); }
    [[nodiscard]] size_t size() const { return m_reads.size(); }
    // Keeps this read of the item in place of any earlier one.
    const CachedRead& remember(const std::string& id, std::string revision, ampora::Result<std::string> read);
    void forget(const std::string& id);
    // Forgets every item `kept` turns down.
    void keep_only(const std::function<bool(const std::string&)>& kept);
    // Moves the texts still kept into fresh blocks once most of the held bytes belong to texts
    // that were replaced or forgotten; the views of earlier reads are then no longer valid.
    void reclaim();

private:
    class Blocks;

    std::unordered_map<std::string, CachedRead> m_reads;
    std::unique_ptr<Blocks> m_blocks;
    size_t m_live_bytes = 0;
};

}

/*
 * Keeps the last read of each item in a map whose texts are views into append-only mapped blocks.
 * Remembering a text copies it into the last block; replacing or forgetting one only lowers the
 * live byte count and leaves its bytes in place. Reclaiming weighs that count against the bytes
 * held, so the count must follow every change to the map.
 */
#include "library/store/item_text_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace quillon_lib::library::store {

namespace {

constexpr size_t text_block_bytes = size_t(4) << 20;

}

// Append-only storage for the kept texts: mapped blocks, each filled in turn and released all at
// once. A text larger than a block gets a block of its own.
class ItemTextCache::Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks()
    {
        for (const Block& block : m_blocks)
            ::munmap(block.data, block.size);
    }

    std::string_view store(std::string_view text)
    {
        if (text.empty())
            return {};
        // Only the last block is tried, and its remaining room is given up when the text does not
        // fit: a second 3 MiB text leaves 1 MiB of a 4 MiB block unused. That rest is not counted
        // as held.
        if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < text.size())
            add_block(std::max(text_block_bytes, text.size()));
        Block& block = m_blocks.back();
        char* place = block.data + block.used;
        std::memcpy(place, text.data(), text.size());
        block.used += text.size();
        m_held += text.size();
        return { place, text.size() };
    }

    size_t held_bytes() const { return m_held; }

private:
    struct Block {
        char* data;
        size_t size;
        size_t used;
    };

    void add_block(size_t size)
    {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        m_blocks.push_back({ static_cast<char*>(mapped), size, 0 });
    }

    std::vector<Block> m_blocks;
    size_t m_held = 0;
};

ItemTextCache::ItemTextCache()
    : m_blocks(std::make_unique<Blocks>())
{
}

ItemTextCache::~ItemTextCache() = default;

const CachedRead* ItemTextCache::find(const std::string& id) const
{
    auto found = m_reads.find(id);
    return found == m_reads.end() ? nullptr : &found->second;
}

const CachedRead& ItemTextCache::remember(const std::string& id, std::string revision, ampora::Result<std::string> read)
{
    // Takes the earlier text off the live count, also when the new read failed.
    forget(id);
    CachedRead cached { std::move(revision), std::string_view() };
    if (read) {
        cached.result = m_blocks->store(*read);
        m_live_bytes += read->size();
    } else {
        cached.result = std::unexpected(std::move(read.error()));
    }
    return m_reads.insert_or_assign(id, std::move(cached)).first->second;
}

void ItemTextCache::forget(const std::string& id)
{
    auto found = m_reads.find(id);
    if (found == m_reads.end())
        return;
    if (found->second.result)
        m_live_bytes -= found->second.result->size();
    m_reads.erase(found);
}

void ItemTextCache::keep_only(const std::function<bool(const std::string&)>& kept)
{
    std::erase_if(m_reads, [&](const auto& cached) {
        if (kept(cached.first))
            return false;
        if (cached.second.result)
            m_live_bytes -= cached.second.result->size();
        return true;
    });
}

void ItemTextCache::reclaim()
{
    size_t dropped = m_blocks->held_bytes() - m_live_bytes;
    // The dropped bytes must outnumber the live ones and fill at least one block: 9 MiB against 3
    // MiB moves, 3 MiB against 1 MiB does not.
    if (dropped <= m_live_bytes || dropped < text_block_bytes)
        return;
    auto fresh = std::make_unique<Blocks>();
    for (auto& [id, cached] : m_reads)
        if (cached.result)
            cached.result = fresh->store(*cached.result);
    // Unmaps the old blocks, so it must come after every live view has been pointed at its copy.
    m_blocks = std::move(fresh);
}

}

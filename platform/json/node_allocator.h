// Where JSON values keep their containers. A large text read strictly is a few hundred thousand small
// containers made in one pass and, almost always, freed together; the C allocator spends more time on
// them than reading the text does. While a `DocumentRegion` is open on a thread, the containers that
// thread makes are laid one after another in chunks of their own, and a chunk goes back for reuse once
// every container in it is freed. Everywhere else they come from the C allocator as before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ampora::json::node_memory {

[[nodiscard]] void* allocate(size_t bytes);
// `bytes` is what the block was allocated with.
void deallocate(void* block, size_t bytes) noexcept;

// Opens a region for the containers this thread makes until it closes. Regions do not nest: one
// opened inside another leaves the outer one in use.
class DocumentRegion {
public:
    DocumentRegion();
    ~DocumentRegion();
    DocumentRegion(const DocumentRegion&) = delete;
    DocumentRegion& operator=(const DocumentRegion&) = delete;

private:
    bool m_opened;
};

// While one lives, the blocks this thread frees are counted against their chunk once per run of
// blocks from the same chunk rather than once each, as when a whole value is freed.
class FreeBatch {
public:
    FreeBatch();
    ~FreeBatch();
    FreeBatch(const FreeBatch&) = delete;
    FreeBatch& operator=(const FreeBatch&) = delete;

private:
    bool m_opened;
};

// Hands the pages of chunks no value uses back to the system; they are kept for the next document
// until then.
void release_unused_chunks();

// For tests: chunks that hold containers still in use, and chunks kept for reuse.
struct ChunkCounts {
    size_t in_use = 0;
    size_t kept = 0;
};
[[nodiscard]] ChunkCounts chunk_counts();

}

namespace ampora::json {

// The allocator of Value's objects, arrays and strings.
template<typename T>
struct NodeAllocator {
    using value_type = T;

    NodeAllocator() noexcept = default;
    template<typename U>
    NodeAllocator(const NodeAllocator<U>&) noexcept
    {
    }

    [[nodiscard]] T* allocate(size_t count)
    {
        static_assert(alignof(T) <= 8, "region blocks are aligned to 8 bytes");
        return static_cast<T*>(node_memory::allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { node_memory::deallocate(block, count * sizeof(T)); }

    friend bool operator==(NodeAllocator, NodeAllocator) noexcept { return true; }
};

}

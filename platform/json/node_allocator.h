// Where JSON values keep their containers. A large text read strictly is a few hundred thousand small
// containers made in one pass and, almost always, freed together; the C allocator spends more time on
// them than reading the text does. While a `DocumentRegion` is open on a thread, the containers that
// thread makes are laid one after another in chunks of their own, and a chunk goes back for reuse once
// every container in it is freed. Everywhere else they come from the C allocator as before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ampora::json::node_memory {

[[nodiscard]] inline void* allocate(size_t bytes);
// `bytes` is what the block was allocated with.
inline void deallocate(void* block, size_t bytes) noexcept;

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
    inline FreeBatch();
    inline ~FreeBatch();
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

// A large text makes a few hundred thousand containers: taking a block from the open region's chunk,
// and counting a freed one against the chunk its batch is counting, are done where they are asked
// for, without a call; node_allocator.cpp does everything else.
namespace detail {

inline constexpr size_t chunk_bytes = size_t(32) << 10;
// Address space only: pages are committed when first written.
inline constexpr size_t reserved_bytes = size_t(16) << 30;
// Larger blocks (long arrays) come from the C allocator, so a chunk never holds one alone.
inline constexpr size_t largest_region_block = chunk_bytes / 4;

inline size_t region_block_bytes(size_t bytes) { return (bytes + 7) & ~size_t(7); }

// The chunk this thread's open region is filling.
struct OpenRegion {
    bool open = false;
    char* chunk = nullptr;
    char* next = nullptr;
    char* end = nullptr;
    int64_t blocks = 0;
};
extern constinit thread_local OpenRegion t_region;

// The frees of an open batch not yet counted against their chunk.
struct PendingFrees {
    bool open = false;
    char* chunk = nullptr;
    int64_t blocks = 0;
};
extern constinit thread_local PendingFrees t_pending;

// Where the chunks' address space starts; zero until it is reserved.
extern std::atomic<uintptr_t> reserved_base;

[[nodiscard]] void* allocate_elsewhere(size_t bytes);
void deallocate_elsewhere(void* block, size_t bytes) noexcept;
// Counts the open batch's frees against their chunk.
void count_pending_frees() noexcept;

}

// Opened for every container a value frees, nested inside the outermost one.
FreeBatch::FreeBatch()
    : m_opened(!detail::t_pending.open)
{
    detail::t_pending.open = true;
}

FreeBatch::~FreeBatch()
{
    if (!m_opened)
        return;
    detail::count_pending_frees();
    detail::t_pending.open = false;
}

void* allocate(size_t bytes)
{
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block is marked in use as it is handed out, which the other path does.
    detail::OpenRegion& region = detail::t_region;
    const size_t block_bytes = detail::region_block_bytes(bytes);
    if (region.open && bytes <= detail::largest_region_block && size_t(region.end - region.next) >= block_bytes) {
        void* block = region.next;
        region.next += block_bytes;
        ++region.blocks;
        return block;
    }
#endif
    return detail::allocate_elsewhere(bytes);
}

void deallocate(void* block, size_t bytes) noexcept
{
#if !defined(__SANITIZE_ADDRESS__)
    detail::PendingFrees& pending = detail::t_pending;
    if (pending.open && pending.chunk) {
        const uintptr_t base = detail::reserved_base.load(std::memory_order_relaxed);
        const uintptr_t at = reinterpret_cast<uintptr_t>(block);
        if (at - base < detail::reserved_bytes
            && (at - base) / detail::chunk_bytes * detail::chunk_bytes + base
                == reinterpret_cast<uintptr_t>(pending.chunk)) {
            ++pending.blocks;
            return;
        }
    }
#endif
    detail::deallocate_elsewhere(block, bytes);
}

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

// Region chunks are slots of one reserved stretch of address space, so telling a region block from a
// C allocator block on free is one comparison, and a block's chunk is its address rounded down.
#include "platform/json/node_allocator.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace ampora::json::node_memory {

using detail::chunk_bytes;
using detail::largest_region_block;
using detail::region_block_bytes;
using detail::reserved_base;
using detail::reserved_bytes;

constinit thread_local detail::OpenRegion detail::t_region;
constinit thread_local detail::PendingFrees detail::t_pending;
std::atomic<uintptr_t> detail::reserved_base { 0 };
using detail::t_pending;
using detail::t_region;

namespace {

// Freed chunks kept with their pages for the next document, as the C allocator keeps its free pages.
constexpr size_t kept_chunk_limit = 1024;

// Counts the blocks of a chunk still in use. A chunk being filled carries `filling` on top, so frees
// never bring it to zero before it is full.
struct ChunkHeader {
    std::atomic<int64_t> balance;
};
constexpr int64_t filling = int64_t(1) << 40;
constexpr size_t header_bytes = 64;

// AddressSanitizer sees the reservation as one mapping it knows nothing of. Under it, what no live block
// covers is poisoned, so reading a freed container is reported as it is for the C allocator's blocks,
// and a chunk in use is a root of the leak check, which otherwise would not look inside it for the
// C allocator blocks (string bytes, long arrays) its containers point to.
#if defined(__SANITIZE_ADDRESS__)
void mark_chunk_in_use(char* chunk)
{
    ASAN_POISON_MEMORY_REGION(chunk + header_bytes, chunk_bytes - header_bytes);
    __lsan_register_root_region(chunk, chunk_bytes);
}
void mark_chunk_unused(char* chunk)
{
    __lsan_unregister_root_region(chunk, chunk_bytes);
    ASAN_POISON_MEMORY_REGION(chunk + header_bytes, chunk_bytes - header_bytes);
}
void mark_block_in_use(void* block, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(block, bytes); }
void mark_block_freed(void* block, size_t bytes) { ASAN_POISON_MEMORY_REGION(block, bytes); }
#else
void mark_chunk_in_use(char*) { }
void mark_chunk_unused(char*) { }
void mark_block_in_use(void*, size_t) { }
void mark_block_freed(void*, size_t) { }
#endif

class Chunks {
public:
    static Chunks& the()
    {
        // Never destroyed: values freed while the program exits still give their blocks back here.
        static Chunks* chunks = new Chunks;
        return *chunks;
    }

    char* take()
    {
        std::lock_guard lock(m_mutex);
        char* chunk = nullptr;
        if (!m_kept.empty()) {
            chunk = m_kept.back();
            m_kept.pop_back();
        } else if (!m_released.empty()) {
            chunk = m_released.back();
            m_released.pop_back();
        } else if (m_base && m_used + chunk_bytes <= reserved_bytes) {
            chunk = m_base + m_used;
            m_used += chunk_bytes;
        } else {
            return nullptr;
        }
        ++m_in_use;
        new (chunk) ChunkHeader { filling };
        mark_chunk_in_use(chunk);
        return chunk;
    }

    void give_back(char* chunk)
    {
        std::lock_guard lock(m_mutex);
        --m_in_use;
        mark_chunk_unused(chunk);
        if (m_kept.size() < kept_chunk_limit) {
            m_kept.push_back(chunk);
            return;
        }
        ::madvise(chunk, chunk_bytes, MADV_DONTNEED);
        m_released.push_back(chunk);
    }

    void release_kept()
    {
        std::lock_guard lock(m_mutex);
        for (char* chunk : m_kept) {
            ::madvise(chunk, chunk_bytes, MADV_DONTNEED);
            m_released.push_back(chunk);
        }
        m_kept.clear();
    }

    ChunkCounts counts()
    {
        std::lock_guard lock(m_mutex);
        return { m_in_use, m_kept.size() };
    }

private:
    Chunks()
    {
        // Without the address space (a strict overcommit policy, say) every block comes from the C allocator.
        void* base = ::mmap(
            nullptr, reserved_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            return;
        m_base = static_cast<char*>(base);
        reserved_base.store(reinterpret_cast<uintptr_t>(base), std::memory_order_release);
    }

    std::mutex m_mutex;
    char* m_base = nullptr;
    size_t m_used = 0;
    size_t m_in_use = 0;
    std::vector<char*> m_kept;
    std::vector<char*> m_released;
};

ChunkHeader* header_of(char* chunk) { return std::launder(reinterpret_cast<ChunkHeader*>(chunk)); }

void drop_blocks(char* chunk, int64_t count)
{
    if (header_of(chunk)->balance.fetch_sub(count, std::memory_order_acq_rel) == count)
        Chunks::the().give_back(chunk);
}

// Gives the blocks of the chunk being filled over to its count, so that it goes back once they are freed.
void seal(detail::OpenRegion& region)
{
    if (region.chunk)
        drop_blocks(region.chunk, filling - region.blocks);
    region.chunk = region.next = region.end = nullptr;
    region.blocks = 0;
}

bool start_chunk(detail::OpenRegion& region)
{
    seal(region);
    region.chunk = Chunks::the().take();
    if (!region.chunk)
        return false;
    region.next = region.chunk + header_bytes;
    region.end = region.chunk + chunk_bytes;
    return true;
}

void count(detail::PendingFrees& pending)
{
    if (pending.chunk)
        drop_blocks(pending.chunk, pending.blocks);
    pending.chunk = nullptr;
    pending.blocks = 0;
}

void* c_allocate(size_t bytes)
{
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

}

void* detail::allocate_elsewhere(size_t bytes)
{
    OpenRegion& region = t_region;
    if (!region.open || bytes > largest_region_block)
        return c_allocate(bytes);
    bytes = region_block_bytes(bytes);
    if (size_t(region.end - region.next) < bytes && !start_chunk(region))
        return c_allocate(bytes);
    void* block = region.next;
    region.next += bytes;
    ++region.blocks;
    mark_block_in_use(block, bytes);
    return block;
}

void detail::deallocate_elsewhere(void* block, [[maybe_unused]] size_t bytes) noexcept
{
    uintptr_t base = reserved_base.load(std::memory_order_relaxed);
    uintptr_t at = reinterpret_cast<uintptr_t>(block);
    if (base == 0 || at - base >= reserved_bytes) {
        std::free(block);
        return;
    }
    char* chunk = reinterpret_cast<char*>(base + (at - base) / chunk_bytes * chunk_bytes);
    mark_block_freed(block, region_block_bytes(bytes));
    PendingFrees& pending = t_pending;
    if (!pending.open) {
        drop_blocks(chunk, 1);
        return;
    }
    if (chunk != pending.chunk) {
        count(pending);
        pending.chunk = chunk;
    }
    ++pending.blocks;
}

DocumentRegion::DocumentRegion()
    : m_opened(!t_region.open)
{
    t_region.open = true;
}

DocumentRegion::~DocumentRegion()
{
    if (!m_opened)
        return;
    seal(t_region);
    t_region.open = false;
}

void detail::count_pending_frees() noexcept { count(t_pending); }

void release_unused_chunks()
{
    // A process that never read a large text has no chunks, nor the address space reserved for them.
    if (reserved_base.load(std::memory_order_acquire) != 0)
        Chunks::the().release_kept();
}

ChunkCounts chunk_counts() { return Chunks::the().counts(); }

}

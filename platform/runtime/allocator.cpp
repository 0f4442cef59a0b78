// mallopt and malloc_trim, glibc's own calls for the allocator's policy.
#include "platform/runtime/allocator.h"

#include "platform/json/node_allocator.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ampora::runtime {

void set_allocator_policy()
{
    // Two, not one: the main thread's allocations then never wait on a capture's workers.
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MXFAST, 0);
    ::mallopt(M_MMAP_THRESHOLD, large_block_bytes);
}

void map_in(char* data, size_t bytes)
{
    if (bytes < size_t(large_block_bytes))
        return;
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(data) + bytes) & ~(page - 1);
    // Only a way to fewer faults: a kernel without it leaves the pages to fault as before.
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

void return_freed_memory()
{
    json::node_memory::release_unused_chunks();
    ::malloc_trim(0);
}

}

// mallopt and malloc_trim, glibc's own calls for the allocator's policy.
#include "platform/runtime/allocator.h"

#include "platform/json/node_allocator.h"

#include <malloc.h>

namespace ampora::runtime {

void set_allocator_policy()
{
    // Two, not one: the main thread's allocations then never wait on a capture's workers.
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MXFAST, 0);
    ::mallopt(M_MMAP_THRESHOLD, large_block_bytes);
}

void return_freed_memory()
{
    json::node_memory::release_unused_chunks();
    ::malloc_trim(0);
}

}

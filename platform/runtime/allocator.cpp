// mallopt and malloc_trim, glibc's own calls for the allocator's policy.
#include "platform/runtime/allocator.h"

#include <malloc.h>

namespace ampora::runtime {

// Two, not one: the main thread's allocations then never wait on a capture's workers.
void cap_allocator_arenas() { ::mallopt(M_ARENA_MAX, 2); }

void return_freed_memory() { ::malloc_trim(0); }

}

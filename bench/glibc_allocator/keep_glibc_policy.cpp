// Preloaded into a program process by the capture memory benchmark: the program's calls that set the allocator's
// policy do nothing, so that process keeps glibc's own (an arena for each thread that allocates while others do,
// up to eight per core, and freed pages kept), as the program had before it set one.
#include <cstddef>

extern "C" {

int mallopt(int, int) { return 1; }

int malloc_trim(size_t) { return 0; }
}

// The C allocator's policy for a long-running program. glibc gives a thread that allocates while others do an
// arena of its own (up to eight per core) and keeps what is freed there for later use. Each capture starts a
// dozen short-lived worker threads, so every capture left a few megabytes resident that no later capture reused.
#pragma once

namespace ampora::runtime {

// At most two arenas for the whole process, and small blocks freed straight back into them rather than held in
// glibc's fast lists: a JSON value of a few megabytes is a few hundred thousand blocks, and folding those lists
// back in later cost its reading more than the frees saved. Call before the program starts its threads.
void set_allocator_policy();

// Hands the free pages of every arena, and the JSON chunks kept for reuse, back to the system, as after a capture.
void return_freed_memory();

}

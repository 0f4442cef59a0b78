// The C allocator's policy for a long-running program. glibc gives a thread that allocates while others do an
// arena of its own (up to eight per core) and keeps what is freed there for later use. Each capture starts a
// dozen short-lived worker threads, so every capture left a few megabytes resident that no later capture reused.
#pragma once

namespace ampora::runtime {

// Blocks from this size on are mapped apart and go back to the system as soon as they are freed.
// glibc raises that bound to the size of each such block freed, up to 32 MiB; the texts and buffers
// of a large library's listing and catalogue then stay in the arenas after their work, between
// blocks still in use, where handing free pages back cannot reach them.
inline constexpr int large_block_bytes = 2 << 20;

// At most two arenas for the whole process, and small blocks freed straight back into them rather than held in
// glibc's fast lists: a JSON value of a few megabytes is a few hundred thousand blocks, and folding those lists
// back in later cost its reading more than the frees saved; and blocks of `large_block_bytes` and more
// mapped apart. Call before the program starts its threads.
void set_allocator_policy();

// Hands the free pages of every arena, and the JSON chunks kept for reuse, back to the system, as after a capture.
void return_freed_memory();

}

// Running a child to its end with its standard output held in memory up to a cap: one byte more
// than the cap is read to notice an excess, and then the child's whole group is killed and reaped.
#pragma once

#include "platform/error.h"
#include "platform/process/child.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ampora::process {

struct CappedRun {
    // Standard output is collected whatever the launch says; standard error follows the launch.
    Launch launch;
    // Bytes for the child's standard input, overwritten with zeros once written; without them the
    // child reads the null device.
    std::optional<std::string> input;
    size_t output_limit = 0;
};

struct CappedOutput {
    enum class End {
        // The child ended by itself; `status` is its wait status.
        Finished,
        // More than the cap arrived, or reading failed: the child was killed and reaped.
        OverLimit,
        // Waiting for the child failed; it may still run (it is reaped in the background).
        WaitFailed,
    };
    End end = End::Finished;
    int status = 0;
    // The whole output when Finished, otherwise empty.
    std::string output;
};

enum class Transfer { Continue, Done, OverLimit };

// Appends what a non-blocking descriptor holds now, up to one byte past `limit` in all: Done at end
// of file, OverLimit past the cap or on a read failure, Continue when it would block.
[[nodiscard]] Transfer read_capped(int fd, std::string& into, size_t limit);

// Fails only when the child cannot be started, with the system's words.
[[nodiscard]] Result<CappedOutput> run_capped(CappedRun run);

}

// Running a child to its end with its standard output held in memory up to a cap: one byte more
// than the cap is read to notice an excess, and then the child's whole group is killed and reaped.
#pragma once

#include "platform/error.h"
#include "platform/keychain/secret.h"
#include "platform/process/child.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace ampora::process {

struct CappedRun {
    // Standard output is collected whatever the launch says; standard error follows the launch,
    // and when collected its first `error_limit` bytes are kept.
    Launch launch;
    // Bytes for the child's standard input, overwritten with zeros once written; without them (or a
    // secret) the child reads the null device.
    std::optional<std::string> input;
    // Standard input that is a secret: it takes the place of `input` and is wiped when the run ends.
    std::optional<keychain::Secret> secret_input;
    size_t output_limit = 0;
    size_t error_limit = 64 * 1024;
    // How long the child may run before its group is killed; none waits as long as it takes.
    std::optional<std::chrono::milliseconds> time_limit;
};

struct CappedOutput {
    enum class End {
        // The child ended by itself; `status` is its wait status.
        Finished,
        // More than the cap arrived, or reading failed: the child was killed and reaped.
        OverLimit,
        // Waiting for the child failed; it may still run (it is reaped in the background).
        WaitFailed,
        // The child stopped reading before all of its input was written; it ran to its end and
        // `status` and `output` are what it left.
        InputNotWritten,
        // The time limit passed: the child was killed and reaped.
        TimedOut,
    };
    End end = End::Finished;
    int status = 0;
    // The whole output when Finished or InputNotWritten, otherwise empty.
    std::string output;
    // The start of standard error, when the launch collects it.
    std::string error_output;
};

enum class Transfer { Continue, Done, OverLimit };

// Appends what a non-blocking descriptor holds now, up to one byte past `limit` in all: Done at end
// of file, OverLimit past the cap or on a read failure, Continue when it would block.
[[nodiscard]] Transfer read_capped(int fd, std::string& into, size_t limit);

// Fails only when the child cannot be started, with the system's words.
[[nodiscard]] Result<CappedOutput> run_capped(CappedRun run);

}

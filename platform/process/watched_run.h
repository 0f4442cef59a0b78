// Running a child that reports progress on standard error: its input held open and never written,
// its output held in memory up to a cap, its error read as lines, and its whole group killed when
// no line counted as progress for an idle limit.
#pragma once

#include "platform/error.h"
#include "platform/process/child.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ampora::process {

enum class Progress { Ignored, Accepted };

struct WatchedRun {
    // Input, output and error become pipes whatever the launch says.
    Launch launch;
    size_t output_limit = 0;
    // A longer line is dropped whole.
    size_t line_limit = 0;
    std::chrono::milliseconds idle_limit { 0 };
    // The longest the whole run may take, progress or not.
    std::chrono::milliseconds time_limit = std::chrono::milliseconds::max();
    // Each complete line of standard error, without its line feed; an accepted one restarts the
    // idle limit.
    std::function<Progress(std::string_view)> on_line;
};

struct WatchedOutput {
    enum class End {
        // The child ended by itself and its output was read to the end; `status` is its wait status.
        Finished,
        // No accepted line within the idle limit: the group was killed and the child reaped.
        Idle,
        // The time limit passed: the group was killed and the child reaped.
        TimedOut,
        // Reading failed or the output passed its cap: the group was killed and the child reaped.
        ReadFailed,
        // Waiting for the child failed.
        WaitFailed,
    };
    End end = End::Finished;
    int status = 0;
    // The whole output when Finished, otherwise empty.
    std::string output;
};

// Blocks until the child has ended; nothing of its group is left running on any way out. Fails
// only when the child cannot be started, with the system's words.
[[nodiscard]] Result<WatchedOutput> run_watched(WatchedRun run);

}

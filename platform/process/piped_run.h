// Running a started pipe child to its end from a task: its whole input written and the pipe closed,
// both output streams collected up to a cap each, and its exit awaited without holding a thread.
#pragma once

#include "platform/process/stream_child.h"
#include "platform/runtime/watch_value.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ampora::process {

struct PipedOutput {
    enum class End {
        // The child exited and both streams were read to their end; `status` is its wait status.
        Finished,
        // A stream passed its cap: the group was killed and the child reaped.
        OverLimit,
        // Waiting for the child failed.
        WaitFailed,
    };
    End end = End::Finished;
    int status = 0;
    std::string output;
    std::string error_output;
    // The errno of a failed write to standard input. A child that closes its input early (EPIPE)
    // is no failure: what counts then is how it exited.
    std::optional<int> input_error;
};

// Each stream of a child may bring this much before the child is stopped.
constexpr size_t stream_cap = size_t { 16 } << 20;

// Takes over the child's pipes and process descriptor; `child.pid` stays valid for signalling its
// group until this finishes. Never throws.
[[nodiscard]] boost::asio::awaitable<PipedOutput> finish_piped(
    StreamChild child, std::string input, size_t limit = stream_cap);

// A piped child finishing on a task of its own, so that its end can be raced against a stop or a
// time limit and awaited again after its group has been killed.
class PipedFinish {
public:
    [[nodiscard]] static std::shared_ptr<PipedFinish> start(
        StreamChild child, std::string input, size_t limit = stream_cap);

    // The child's process group.
    pid_t group() const { return m_group; }
    // Returns once the child has been reaped and its output is in; may be awaited again.
    [[nodiscard]] boost::asio::awaitable<void> finished();
    // What finish_piped gave; only after finished().
    [[nodiscard]] PipedOutput take();

private:
    static boost::asio::awaitable<void> collect(
        std::shared_ptr<PipedFinish> self, StreamChild child, std::string input, size_t limit);

    pid_t m_group = -1;
    std::mutex m_mutex;
    PipedOutput m_output;
    runtime::WatchValue<bool> m_done { false };
};

}

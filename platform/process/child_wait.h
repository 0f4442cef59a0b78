// Awaiting a child started with spawn() from a task of the async runtime, without parking a
// thread for as long as the child runs (a screen picker may stay open for minutes).
#pragma once

#include "platform/error.h"
#include "platform/process/child.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace ampora::process {

struct Finished {
    // The wait status.
    int status = 0;
    std::string output;
    std::string error_output;

    bool success() const;
};

// Waits until the child has ended; its collected outputs are drained meanwhile.
[[nodiscard]] boost::asio::awaitable<int> wait_async(Child& child);

// The same for at most `limit`: the wait status, or nothing when the child still runs then.
[[nodiscard]] boost::asio::awaitable<std::optional<int>> wait_async(Child& child, std::chrono::milliseconds limit);

struct Limited {
    // The wait status, or nothing when the child was still running at the limit.
    std::optional<int> status;
    std::string output;
    std::string error_output;
};

// Starts the program and waits for it at most `limit`. A child still running then, or when the
// awaiting task is dropped, is killed with its whole process group. Fails with the system's words
// when it cannot start.
[[nodiscard]] boost::asio::awaitable<Result<Limited>> run_limited(
    const Launch& launch, std::chrono::milliseconds limit);

// Starts the program, waits for it and answers its status and collected outputs; fails with the
// system's words when it cannot start.
[[nodiscard]] boost::asio::awaitable<Result<Finished>> run_async(Launch launch);

}

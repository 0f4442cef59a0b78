// The program's standard input: an async lock so that one writer at a time puts a whole line,
// and the pipe, dropped (closed) at the first failure or when the run closes it.
#pragma once

#include "platform/runtime/semaphore.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pellam_agent::run {

struct ProgramInput {
    ampora::runtime::Semaphore lock { 1 };
    std::unique_ptr<boost::asio::posix::stream_descriptor> pipe;
};

enum class WriteEnd { Written, Failed, TimedOut };

// Writes all of `bytes` to the pipe; the caller holds the lock. A failure drops the pipe; a
// deadline that passes first leaves it (the program may still read later).
[[nodiscard]] boost::asio::awaitable<WriteEnd> write_input(
    ProgramInput& input, std::string_view bytes, std::optional<std::chrono::steady_clock::time_point> deadline);

}

// Writes the indexes a listing left ahead of their files once the program is idle: on a thread of its
// own that runs only while nothing else of the process wants the processor, and only after a quiet
// spell without library operations, so that the answers the listing came with, and the page's
// requests right after them, go first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quillon_lib::library {

// How long the library goes without an operation before the idle writer takes its lock.
inline constexpr std::chrono::milliseconds index_write_quiet { 500 };

class IdleIndexWriter {
public:
    // What one attempt does: true once there is nothing left to write, false to try again after the
    // next quiet spell (an operation held the library's lock).
    using Attempt = std::function<bool()>;

    explicit IdleIndexWriter(Attempt attempt, std::chrono::milliseconds quiet = index_write_quiet);
    ~IdleIndexWriter();
    IdleIndexWriter(const IdleIndexWriter&) = delete;
    IdleIndexWriter& operator=(const IdleIndexWriter&) = delete;

    // Asks for an attempt once the quiet spell from now has passed; the thread starts with the first.
    void wake();
    // Returns once no attempt is asked for or under way.
    void wait();

private:
    using Clock = std::chrono::steady_clock;
    void run(std::stop_token stop);

    Attempt m_attempt;
    const std::chrono::milliseconds m_quiet;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_asked = false;
    bool m_writing = false;
    Clock::time_point m_woken;
    // Last, so that it stops and is joined before what it uses goes.
    std::jthread m_thread;
};

}

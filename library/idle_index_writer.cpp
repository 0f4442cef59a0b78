// The idle writer's thread.
#include "library/idle_index_writer.h"

#include <pthread.h>
#include <sched.h>

namespace quillon_lib::library {

// Runs the attempt callback on a background thread once a quiet spell has passed since the last
// wake. Callers and the thread share the two flags and the time of the last wake under one mutex,
// and one condition variable signals changes in both directions. An attempt that answers false
// puts the request back and waits out another spell.
IdleIndexWriter::IdleIndexWriter(Attempt attempt, std::chrono::milliseconds quiet)
    : m_attempt(std::move(attempt))
    , m_quiet(quiet)
{
}

IdleIndexWriter::~IdleIndexWriter()
{
    m_thread.request_stop();
    m_changed.notify_all();
}

void IdleIndexWriter::wake()
{
    std::lock_guard lock(m_mutex);
    m_asked = true;
    m_woken = Clock::now();
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_changed.notify_all();
}

void IdleIndexWriter::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_asked && !m_writing; });
}

void IdleIndexWriter::run(std::stop_token stop)
{
    sched_param idle {};
    ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, stop, [&] { return m_asked; });
        // A stop wins over a pending request: an attempt not yet begun is dropped, while one under
        // way is finished first.
        if (stop.stop_requested())
            return;
        // Each wake during the quiet spell starts it again.
        const Clock::time_point quiet_until = m_woken + m_quiet;
        if (Clock::now() < quiet_until) {
            // The predicate is never true, so a wake does not cut this wait short. With 500 ms,
            // wakes at 0 and 300 let it end at 500, and the next round waits until 800.
            m_changed.wait_until(lock, stop, quiet_until, [] { return false; });
            continue;
        }
        // Cleared before the lock is released, so that a wake during the attempt sets it again and
        // is not lost.
        m_asked = false;
        m_writing = true;
        lock.unlock();
        const bool done = m_attempt();
        lock.lock();
        if (!done) {
            m_asked = true;
            m_woken = Clock::now();
        }
        m_writing = false;
        m_changed.notify_all();
    }
}

}

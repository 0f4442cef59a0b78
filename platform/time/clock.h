// The clock that every time limit and timestamp reads, so tests can move time by hand.
#pragma once

#include <chrono>

namespace ampora {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now(); }
    virtual std::chrono::steady_clock::time_point steady_now() const { return std::chrono::steady_clock::now(); }

    // The process-wide real clock.
    static const Clock& system();
};

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return m_wall; }
    std::chrono::steady_clock::time_point steady_now() const override { return m_steady; }

    void set(std::chrono::system_clock::time_point wall) { m_wall = wall; }
    void advance(std::chrono::nanoseconds by)
    {
        m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
        m_steady += by;
    }

private:
    std::chrono::system_clock::time_point m_wall {};
    std::chrono::steady_clock::time_point m_steady {};
};

}

// The thread that runs the UI loop, and the debug check that UI-thread-only code runs on it.
#pragma once

#include <atomic>
#include <source_location>
#include <thread>

namespace ampora::shell {

// Off in Release builds; the RelWithDebInfo builds that tests run define NDEBUG and keep it on.
inline constexpr bool thread_checks_enabled =
#ifdef AMPORA_THREAD_CHECKS
    true;
#else
    false;
#endif

class UiThread {
public:
    // The constructing thread is the UI thread until a loop claims the object for another.
    UiThread() noexcept
        : m_id(std::this_thread::get_id())
    {
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // For a loop built on one thread and run on another: called from the loop's own thread.
    void claim() noexcept { m_id.store(std::this_thread::get_id(), std::memory_order_release); }

    [[nodiscard]] bool is_current() const noexcept { return *this == std::this_thread::get_id(); }
    // Lets code that holds a thread id ask the marker directly.
    bool operator==(std::thread::id id) const noexcept { return m_id.load(std::memory_order_acquire) == id; }

private:
    // Atomic because any thread may ask while the loop claims it.
    std::atomic<std::thread::id> m_id;
};

// Reports the misuse on standard error, naming `where`, and aborts.
[[noreturn]] void abort_off_ui_thread(std::source_location where);

// Aborts when called off `thread`'s UI thread; nothing at all when the checks are off.
inline void assert_ui_thread([[maybe_unused]] const UiThread& thread,
    [[maybe_unused]] std::source_location where = std::source_location::current())
{
    if constexpr (thread_checks_enabled)
        if (!thread.is_current()) [[unlikely]]
            abort_off_ui_thread(where);
}

}

// At the entry of UI-thread-only code; the message names the enclosing function.
#define AMPORA_ASSERT_UI_THREAD(thread) ::ampora::shell::assert_ui_thread(thread, std::source_location::current())

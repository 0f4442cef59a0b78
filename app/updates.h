// The update checker: the update loop and the menu check, the busy guard, the remembered declined
// version, the menu item's states and what the person is told.
#pragma once

#include "platform/shell/application.h"
#include "platform/shell/menu.h"
#include "platform/shell/update/updater.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quillon_lib::updates {

// The managed state of the checker; each field sits behind its own mutex, held for one read or
// write only.
class Updates {
public:
    // Sets the busy flag; false when it was already set.
    bool take_busy();
    void clear_busy();

    std::optional<std::string> declined() const;
    void decline(std::string version);

    std::shared_ptr<ampora::shell::MenuItem> item() const;
    void set_item(std::shared_ptr<ampora::shell::MenuItem> item);

private:
    mutable std::mutex m_busy_mutex;
    bool m_busy = false;
    mutable std::mutex m_declined_mutex;
    std::optional<std::string> m_declined;
    mutable std::mutex m_item_mutex;
    std::shared_ptr<ampora::shell::MenuItem> m_item;
};

// The guard of one running check: exactly one exists while the busy flag is set. Releasing it
// clears the flag and gives the menu item back its idle state.
class Busy {
public:
    static std::optional<Busy> take(ampora::shell::Application& app);

    Busy(Busy&& other) noexcept
        : m_app(std::exchange(other.m_app, nullptr))
    {
    }
    Busy& operator=(Busy&&) = delete;
    ~Busy();

private:
    explicit Busy(ampora::shell::Application& app)
        : m_app(&app)
    {
    }
    ampora::shell::Application* m_app;
};

enum class CheckKind {
    // The update loop's timer: quiet unless there is an offer not declined before.
    Loop,
    // "Check for Updates…": always tells the outcome and shows every offer.
    Menu,
};

// Makes the "Check for Updates…" item and keeps a handle to it.
[[nodiscard]] ampora::Result<std::shared_ptr<ampora::shell::MenuItem>> menu_item(ampora::shell::Application& app);

// Sets the stored item's text, then its enabled state, on the UI thread; failures are ignored.
void set_menu(ampora::shell::Application& app, bool enabled, std::string text);

// Spawns the update loop on the async runtime and returns at once.
void start(ampora::shell::Application& app);

// Spawns one menu check and returns at once.
void check_now(ampora::shell::Application& app);

// One check; every outcome is handled inside.
boost::asio::awaitable<void> check(ampora::shell::Application& app, CheckKind kind);

// Waits for the given time on the monotonic clock.
using Wait = std::function<boost::asio::awaitable<void>(std::chrono::seconds)>;

// The first check 15 seconds after the start, then each 86,400 seconds after the previous one
// ended. Never ends by itself.
boost::asio::awaitable<void> update_loop(ampora::shell::Application& app, Wait wait);

}

// The update checker.
#include "app/updates.h"

#include "platform/runtime/runtime.h"
#include "platform/shell/dialogs.h"
#include "platform/text/trim.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include <cstdio>

namespace quillon_lib::updates {

namespace asio = boost::asio;
using ampora::Error;
using ampora::Result;
using ampora::shell::Application;
using ampora::shell::DialogLevel;
using ampora::update::Offer;
using ampora::update::Updater;

namespace {

// Used both when the item is created and when a finished check restores it, so the two labels
// cannot drift apart.
constexpr const char* idle_text = "Check for Updates…";
// Serves as the button's label and as the answer offer_update compares with, so both must stay the
// same text.
constexpr const char* install_button = "Install and Restart";

// Creates and registers the state on first use, so callers can use the result without a null test.
// Later calls find the same object, which is how the menu and the loop share one busy flag.
std::shared_ptr<Updates> state(Application& app)
{
    auto updates = app.find_state<Updates>();
    if (!updates) {
        updates = std::make_shared<Updates>();
        app.state().manage(updates);
    }
    return updates;
}

// A registered facility wins, which lets tests supply their own limits, install folder and
// restart. Otherwise one default object is shared for the life of the process.
std::shared_ptr<ampora::update::Facility> facility(Application& app)
{
    if (auto registered = app.find_state<ampora::update::Facility>())
        return registered;
    static auto defaults = std::make_shared<ampora::update::Facility>();
    return defaults;
}

// The only lines the program writes to standard error come from here and the window material.
void error_line(const char* prefix, const std::string& text)
{
    std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    std::fflush(stderr);
}

// g++ 12 mishandles non-trivial temporaries made inside a co_await expression (it may destroy
// them twice), so every dialog and argument below is a named local before it is awaited.

// Shows one alert with a single OK button and waits until it is dismissed.
asio::awaitable<void> tell(Application& app, std::string title, std::string message, DialogLevel level)
{
    ampora::shell::MessageDialog dialog { std::move(title), std::move(message), level, {} };
    auto shown = ampora::shell::dialogs(app);
    co_await shown->message(std::move(dialog));
}

// A missing key, a value that is not a string and a string of white space all count as no key.
bool has_update_key(Application& app)
{
    auto settings = app.config().updater_json();
    auto& key = settings["pubkey"];
    return key.is_string() && !ampora::text::trim(key.get<std::string>()).empty();
}

// The key test, then the facility's updater.
Result<Updater> make_updater(Application& app)
{
    if (!has_update_key(app))
        return ampora::fail("This build has no update key.");
    return Updater::create(ampora::update::settings_from(app.config(), *facility(app)));
}

// Runs inside a check that still holds the busy guard. The guard therefore puts the idle label
// back when the install ends, whether it worked or failed.
asio::awaitable<void> install(Application& app, const Updater& updater, const Offer& offer)
{
    set_menu(app, false, "Installing Update…");
    auto target = facility(app)->install_target;
    // The job captures its own copies because it runs through run_blocking, away from this
    // coroutine. TRY leaves the job at the first failure, so a failed download never reaches the
    // install step.
    auto job = [updater, offer, target]() -> Result<ampora::update::InstallTarget> {
        if (!target)
            return ampora::fail("This build does not know where it is installed.");
        // Found before anything changes: once replaced, the running program's own path is gone.
        auto where = TRY(target());
        auto package = TRY(updater.download(offer));
        TRY(updater.install(package, where));
        return where;
    };
    auto installed = co_await ampora::runtime::run_blocking(std::move(job));
    if (installed) {
        // Without a restart callback the new version is in place, but the running program carries
        // on.
        if (auto restart = facility(app)->request_restart)
            restart(*installed);
        co_return;
    }
    error_line("Update install failed: ", installed.error().message);
    std::string title = "Could not install the update";
    // Names the version from the offer, so the person knows which one they still have.
    std::string message = installed.error().message + "\n\nAmpora " + offer.current_version + " is still installed.";
    co_await tell(app, std::move(title), std::move(message), DialogLevel::Error);
}

// Shows the offer and acts on the answer. The declined version silences loop checks alone; a menu
// check shows the same offer again. It is held in memory, so a new start of the program offers it
// once more.
asio::awaitable<void> offer_update(Application& app, const Updater& updater, const Offer& offer, CheckKind kind)
{
    // Compares for equality, not order: after 0.3.0 is declined, the loop skips 0.3.0 but still
    // shows 0.3.1.
    if (kind == CheckKind::Loop && state(app)->declined() == offer.version)
        co_return;
    std::string message = "You have version " + offer.current_version + ".";
    // Missing notes become empty text, and notes of white space trim to nothing, so neither adds a
    // blank paragraph to the message.
    std::string notes = std::string(ampora::text::trim(offer.notes ? *offer.notes : std::string_view()));
    if (!notes.empty())
        message += "\n\n" + notes;
    message += "\n\nAmpora restarts after the update installs. Running captures and agent turns stop.";
    ampora::shell::MessageDialog dialog { "Ampora " + offer.version + " is available", std::move(message),
        DialogLevel::Info, { install_button, "Later" } };
    auto shown = ampora::shell::dialogs(app);
    auto answer = co_await shown->message(std::move(dialog));
    // Any answer other than the install button counts as declining. A failed install does not, so
    // the loop may offer that version again.
    if (answer == install_button)
        co_await install(app, updater, offer);
    else
        state(app)->decline(offer.version);
}

// Turns one check into an offer, an up-to-date answer or a failure. Failures from making the
// updater and from the request meet in one variable, so both are reported in the same way at the
// end.
asio::awaitable<void> checked(Application& app, CheckKind kind)
{
    std::optional<Error> failure;
    auto updater = make_updater(app);
    if (!updater) {
        failure = updater.error();
    } else {
        // The updater is copied into the job, while the original stays in this coroutine for a
        // later install.
        auto job = [updater = *updater] { return updater.check(); };
        auto offer = co_await ampora::runtime::run_blocking(std::move(job));
        // Two layers are tested: the outer result says whether the check worked, the inner
        // optional whether there is a newer version.
        if (!offer) {
            failure = offer.error();
        } else if (*offer) {
            // The updater and the offer are passed by reference. They live in this coroutine's
            // frame, which stays suspended until the dialog and any install are over.
            co_await offer_update(app, *updater, **offer, kind);
            co_return;
        } else if (kind == CheckKind::Menu) {
            std::string title = "Ampora is up to date";
            std::string message = "You have the newest version, " + app.config().version_text + ".";
            co_await tell(app, std::move(title), std::move(message), DialogLevel::Info);
            co_return;
        }
    }
    // Reached without a failure when a loop check finds nothing new, which stays silent.
    if (!failure)
        co_return;
    // Written for both kinds of check; just the menu check adds an alert.
    error_line("Update check failed: ", failure->message);
    if (kind == CheckKind::Menu) {
        std::string title = "Could not check for updates";
        std::string message
            = failure->message + "\n\nCheck your internet connection. Then choose Check for Updates again.";
        co_await tell(app, std::move(title), std::move(message), DialogLevel::Warning);
    }
}

asio::awaitable<void> steady_wait(std::chrono::seconds duration)
{
    // The steady clock is CLOCK_MONOTONIC, which stands still while the computer sleeps.
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

}

bool Updates::take_busy()
{
    std::lock_guard lock(m_busy_mutex);
    // exchange returns the old value while setting the flag, so of two checks that arrive together
    // one gets true and the other false.
    return !std::exchange(m_busy, true);
}

void Updates::clear_busy()
{
    std::lock_guard lock(m_busy_mutex);
    m_busy = false;
}

std::optional<std::string> Updates::declined() const
{
    // Returns a copy, so the caller can compare it after the lock is released.
    std::lock_guard lock(m_declined_mutex);
    return m_declined;
}

void Updates::decline(std::string version)
{
    std::lock_guard lock(m_declined_mutex);
    m_declined = std::move(version);
}

std::shared_ptr<ampora::shell::MenuItem> Updates::item() const
{
    std::lock_guard lock(m_item_mutex);
    return m_item;
}

void Updates::set_item(std::shared_ptr<ampora::shell::MenuItem> item)
{
    std::lock_guard lock(m_item_mutex);
    m_item = std::move(item);
}

std::optional<Busy> Busy::take(Application& app)
{
    // The flag is taken before the label changes, so a check that loses leaves the running check's
    // label alone.
    if (!state(app)->take_busy())
        return std::nullopt;
    set_menu(app, false, "Checking for Updates…");
    // The guard moves into the optional here. The move empties the temporary, whose destructor
    // must not release the flag.
    return Busy(app);
}

Busy::~Busy()
{
    // A moved-from guard has no application and does nothing, so the flag is cleared once for each
    // time it was taken.
    if (!m_app)
        return;
    state(*m_app)->clear_busy();
    set_menu(*m_app, true, idle_text);
}

Result<std::shared_ptr<ampora::shell::MenuItem>> menu_item(Application& app)
{
    auto menus = app.find_state<ampora::shell::Menus>();
    if (!menus)
        return ampora::fail("This shell has no menus.");
    auto item = TRY(menus->create_item("check-for-updates", idle_text, true));
    // The handle is stored for set_menu, which changes nothing until this has run.
    state(app)->set_item(item);
    return item;
}

void set_menu(Application& app, bool enabled, std::string text)
{
    // The shared handle is captured below, which keeps the item alive until the UI thread has run
    // the change.
    auto item = state(app)->item();
    if (!item)
        return;
    // The menu item only mirrors the checker's state; a shell that refuses the change leaves a stale label.
    app.post_to_ui([item, enabled, text = std::move(text)] {
        ampora::discard(item->set_text(text));
        ampora::discard(item->set_enabled(enabled));
    });
}

asio::awaitable<void> check(Application& app, CheckKind kind)
{
    // The guard lives as long as this coroutine, so it covers open dialogs and an install too. A
    // second check started meanwhile ends without a message.
    auto busy = Busy::take(app);
    if (!busy)
        co_return;
    co_await checked(app, kind);
}

asio::awaitable<void> update_loop(Application& app, Wait wait)
{
    // A build without an update key has nothing to check; only a person choosing the menu item is told so.
    if (!has_update_key(app))
        co_return;
    // Both waits stand outside the try block, so an exception thrown by the wait ends the loop,
    // while one from a check does not.
    co_await wait(std::chrono::seconds(15));
    while (true) {
        try {
            co_await check(app, CheckKind::Loop);
        } catch (const std::exception& failure) {
            // An update failure is never fatal, and the loop goes on.
            error_line("Update check failed: ", failure.what());
        }
        // One day, 24 × 3,600 seconds, counted from the end of the check. A dialog left open for
        // an hour moves the next check back by an hour.
        co_await wait(std::chrono::seconds(86'400));
    }
}

// The coroutine keeps a reference to the application, which must outlive it. The same holds for
// check_now.
void start(Application& app) { ampora::runtime::spawn(update_loop(app, steady_wait)); }

void check_now(Application& app) { ampora::runtime::spawn(check(app, CheckKind::Menu)); }

}

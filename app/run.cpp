// Shell assembly: managed state, the application context on its own large-stack thread, the
// transport, the setup step, the event loop and the exit handler.
#include "app/run.h"
#include "ui/app_config.h"

#include "agent/adapters/codex/openai_base.h"
#include "agent/project/chat_turns.h"
#include "app/credentials/capture_keys.h"
#include "app/dispatcher.h"
#include "app/lifecycle.h"
#include "app/panel_windows/window_setup.h"
#include "app/request_bodies.h"
#include "app/shell_mode.h"
#include "app/updates.h"
#include "energy/services/direct_addresses.h"
#include "energy/services/proxy_settings.h"
#include "energy/sources/companion.h"
#include "energy/sources/national_addresses.h"
#include "library/library_state.h"
#include "platform/paths/folders.h"
#include "platform/shell/application.h"
#include "platform/shell/gtk_dialogs.h"
#include "platform/shell/gtk_shell.h"
#include "platform/shell/headless_server.h"
#include "platform/shell/update/updater.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pthread.h>

namespace quillon_lib {

namespace {

// Ends the process through _Exit, which runs no atexit handlers or static destructors and leaves
// stdio buffers unwritten; that is why all streams are flushed by hand first.
[[noreturn]] void stop_program(const std::string& message, int status = 1)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(status);
}

// Builds the application context on a thread with an 8 MiB stack, as parsing the built-in
// configuration may recurse deeply; the main thread waits for it.
ampora::config::AppConfig produce_context()
{
    // Shared with the thread through a pointer into this stack frame, so the frame has to stay
    // until the join, and the result may be read only after it. The placeholder error gives the
    // result a value before the thread has written one.
    struct Work {
        ampora::Result<ampora::config::AppConfig> result = ampora::fail("not run");
    } work;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The stack size takes effect only at creation, so it is set before pthread_create: 8 * 1024 *
    // 1024 = 8,388,608 bytes.
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    // The lambda captures nothing, as pthread_create takes a plain function pointer; the work
    // therefore travels as the void pointer argument.
    int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            static_cast<Work*>(argument)->result = ampora::config::build_app_config();
            return nullptr;
        },
        &work);
    pthread_attr_destroy(&attributes);
    // pthread_create reports failure by its return value, not by errno. Without this stop, the
    // join below would use a thread handle that was never set.
    if (started != 0)
        stop_program("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    // A configuration that cannot be built ends the process with status 101, where the other
    // failed starts in this code use 1.
    if (!work.result)
        stop_program("error while producing the application context: " + work.result.error().message, 101);
    return std::move(*work.result);
}

// Reads the port from AMPORA_PORT, with the default when it is unset or empty. The whole text has
// to be decimal digits: "8080" gives 8080 and "0" is accepted, while "80a", "+80", " 80" and "-1"
// are refused.
ampora::Result<uint16_t> headless_port()
{
    const char* text = std::getenv("AMPORA_PORT");
    if (!text || !*text)
        return static_cast<uint16_t>(AMPORA_DEFAULT_PORT);
    unsigned value = 0;
    std::string_view view(text);
    // Three checks follow: a parse error covers no digits or a number too big for unsigned, an end
    // before the last character covers trailing text as in "80a", and the range check covers
    // values such as 70000 that parse but would be cut short by the cast.
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size() || value > 65535)
        return ampora::fail("AMPORA_PORT must be a port number from 0 to 65535.");
    return static_cast<uint16_t>(value);
}

// Hands the objects registered in run() on to the application, so the commands and the code that
// set the restart hook work on the same instances. A type added here has to be registered in run()
// as well.
void manage_shared_state(ampora::shell::Application& app, ampora::shell::ManagedState& managed)
{
    app.state().manage(managed.find<ampora::update::Facility>());
    app.state().manage(managed.find<updates::Updates>());
    app.state().manage(managed.find<library::LibraryState>());
    app.state().manage(managed.find<chat::Turns>());
}

// Gives a request to the dispatcher and answers it here only when no command took it, with a
// NotFound error that names the command.
void dispatch_request(ampora::shell::Application& app, ampora::shell::Request request)
{
    // Name and reply are copied out first, because the request is moved into dispatch and its
    // fields can't be relied on afterwards.
    auto name = request.command;
    auto reply = request.reply;
    if (dispatch(app, std::move(request)) == Taken::No)
        reply.answer(ampora::fail(command_not_found(name), ampora::ErrorKind::NotFound));
}

// An installed update ends the event loop normally; the new program starts after the exit handler.
[[noreturn]] void end_process(
    ampora::shell::Application& app, const std::optional<ampora::update::InstallTarget>& restart)
{
    // The exit handler runs before a restart; if it fails, the process stops with status 1 and the
    // installed program is not started.
    if (auto ended = exit_handler(app); !ended)
        stop_program(ended.error().message);
    if (restart) {
        // Any return from this call is treated as a failed restart: the message goes to stderr and
        // the process still ends with status 0.
        auto failure = ampora::update::restart_program(*restart);
        std::fprintf(stderr, "Update install failed: %s\n", failure.message.c_str());
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// Runs the shell as a local server on one io_context. Work posted before ui.run() waits until
// then, so server and application exist before setup starts. The lambdas refer to locals of this
// frame, which stays in place because end_process leaves through _Exit and never returns here.
[[noreturn]] void run_headless(
    ampora::shell::ManagedState& managed, ampora::config::AppConfig config, StartedHook started)
{
    boost::asio::io_context ui(1);
    std::optional<ampora::update::InstallTarget> restart;
    // Set before the server starts. The hook posts to the loop instead of stopping it directly, so
    // the target is written on the loop's thread and read only after ui.run() has returned. The
    // target is captured by copy, since the caller's reference may be gone when the posted job
    // runs.
    managed.find<ampora::update::Facility>()->request_restart
        = [&ui, &restart](const ampora::update::InstallTarget& installed) {
              boost::asio::post(ui, [&ui, &restart, installed] {
                  restart = installed;
                  ui.stop();
              });
          };
    auto port = headless_port();
    if (!port)
        stop_program("Ampora could not start: " + port.error().message);
    auto server = ampora::shell::HeadlessServer::start(
        ui, { *port, ampora::shell::HeadlessServer::make_token(), request_body });
    if (!server)
        stop_program("Ampora could not start: " + server.error().message);

    ampora::shell::Application app(
        std::move(config), *server, [&ui](std::function<void()> work) { boost::asio::post(ui, std::move(work)); });
    manage_shared_state(app, managed);

    // Setup comes before the invoke handler, so no command is dispatched to a half-prepared
    // application. The address is printed after both, so whoever reads it can send commands at
    // once.
    boost::asio::post(ui, [&] {
        if (auto ready = setup(app); !ready)
            stop_program(ready.error().message);
        (*server)->set_invoke_handler(
            [&app](ampora::shell::Request request) { dispatch_request(app, std::move(request)); });
        std::printf("%s\n", (*server)->address_line().c_str());
        // Output to a pipe is normally buffered in full, so without the flush a program waiting
        // for the address could wait indefinitely.
        std::fflush(stdout);
        if (started)
            started(app);
    });

    // Turns SIGINT and SIGTERM into loop events, so the exit handler still runs instead of the
    // process dying at once. The pending wait also counts as work, which keeps ui.run() from
    // returning when the queue is empty.
    boost::asio::signal_set quit(ui, SIGINT, SIGTERM);
    quit.async_wait([&ui](const boost::system::error_code&, int) { ui.stop(); });
    ui.run();
    end_process(app, restart);
}

// Once the toolkit is up, a start that cannot go on says why in a window too.
[[noreturn]] void stop_windowed(const std::string& product, const std::string& message)
{
    // The message is written and flushed before the window is shown, so it is on stderr whatever
    // becomes of the window.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    ampora::shell::show_start_failure(product, message);
    std::_Exit(1);
}

// The windowed counterpart of run_headless, with the toolkit's loop in place of the io_context.
// The lambdas again refer to locals of a frame that is never unwound.
[[noreturn]] void run_windowed(
    ampora::shell::ManagedState& managed, ampora::config::AppConfig config, StartedHook started, Automation automation)
{
    // A failure here goes to stderr alone, as a window needs the toolkit that has just failed to
    // start.
    if (auto toolkit = ampora::shell::GtkShell::initialise_toolkit({ config.identifier, config.product_name });
        !toolkit)
        stop_program("Ampora could not start: " + toolkit.error().message);
    // Copied because config is moved into the application below, while the posted setup job may
    // still need the name for a failure window.
    const std::string product = config.product_name;
    auto folders = ampora::paths::resolve_folders(config.identifier);
    if (!folders)
        stop_windowed(product, "Ampora could not start: " + folders.error().message);
    auto shell = ampora::shell::GtkShell::create({ folders->app_data.string(), folders->cache.string(),
        automation == Automation::Allowed, config.product_name, config.version_text, request_body });
    if (!shell)
        stop_windowed(product, "Ampora could not start: " + shell.error().message);

    std::optional<ampora::update::InstallTarget> restart;
    // Inside the lambda, shell is the pointer itself; outside, it is the Result around it, hence
    // the (*shell)-> further down. As in headless mode, restart is set on the loop and read after
    // it ends.
    managed.find<ampora::update::Facility>()->request_restart
        = [shell = *shell, &restart](const ampora::update::InstallTarget& installed) {
              shell->post([shell, &restart, installed] {
                  restart = installed;
                  shell->quit();
              });
          };

    ampora::shell::Application app(
        std::move(config), *shell, [shell = *shell](std::function<void()> work) { shell->post(std::move(work)); });
    manage_shared_state(app, managed);
    // The template argument names the interface, so the one shell object is registered both for
    // windows and for menus.
    app.state().manage<ampora::shell::WindowSystem>(*shell);
    app.state().manage<ampora::shell::Menus>(*shell);
    app.state().manage<ampora::shell::Dialogs>(std::make_shared<ampora::shell::GtkDialogs>());

    (*shell)->post([&] {
        // Panel windows, then setup, then the invoke handler: commands are accepted only when both
        // earlier steps have succeeded. A failure in either one ends the process with a window
        // that says why.
        if (auto windows = panel_windows::setup(app, **shell, [&app] { updates::check_now(app); }); !windows)
            stop_windowed(product, windows.error().message);
        if (auto ready = setup(app); !ready)
            stop_windowed(product, ready.error().message);
        (*shell)->set_invoke_handler(
            [&app](ampora::shell::Request request) { dispatch_request(app, std::move(request)); });
        if (started)
            started(app);
    });

    (*shell)->quit_on_signals();
    (*shell)->run();
    end_process(app, restart);
}

}

// Loads what both modes share, then hands control to one of them. It never returns, so the state
// managed here lasts as long as the process.
void run(StartedHook started, Automation automation)
{
    ampora::shell::ManagedState managed;
    managed.manage(std::make_shared<ampora::update::Facility>());
    managed.manage(std::make_shared<updates::Updates>());
    managed.manage(std::make_shared<library::LibraryState>());
    managed.manage(std::make_shared<chat::Turns>());

    auto config = produce_context();
    // The four loaders run before the mode is chosen. A failure in one of them is told on stderr
    // alone, with status 1, before a server or a window exists.
    if (auto proxy = energy_snapshot::load_proxy_settings(); !proxy)
        stop_program("Ampora could not start: " + proxy.error().message);
    if (auto openai = pellam_agent::codex::load_openai_api_base(); !openai)
        stop_program("Ampora could not start: " + openai.error().message);
    if (auto direct = energy_snapshot::load_direct_addresses(); !direct)
        stop_program("Ampora could not start: " + direct.error().message);
    if (auto national = energy_snapshot::supplemental::load_national_addresses(); !national)
        stop_program("Ampora could not start: " + national.error().message);
    // Set before either shell starts, so that the lookup is in place when the first command
    // arrives.
    energy_snapshot::set_key_lookup(credentials::capture_key);
    // The companion's place, time bound and environment are read now: a later change of the environment is not
    // seen, and a place that cannot be found is told when the companion is first needed.
    ampora::discard(energy_snapshot::companion_path());
    (void)energy_snapshot::companion_time_limit();
    (void)energy_snapshot::companion_environment();
    // run_windowed does not return, so the headless call below needs no else, and config and
    // started are moved from just once.
    if (choose_shell_mode() == ShellMode::Windowed)
        run_windowed(managed, std::move(config), std::move(started), automation);
    run_headless(managed, std::move(config), std::move(started));
}

}

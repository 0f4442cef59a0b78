// Asking the installed Claude Code for its sign-in status.
#include "agent/project/claude_account.h"

#include "agent/programs/child_env.h"
#include "platform/json/json.h"
#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include <csignal>

namespace quillon_lib::project {

namespace asio = boost::asio;
namespace process = pellam_agent::process;

namespace {

// Finishes once the limit has passed. It produces no value; claude_account learns of the timeout
// from which side of its race ended first.
asio::awaitable<void> wait_for_sign_in_limit(std::chrono::milliseconds limit)
{
    asio::steady_timer timer(ampora::runtime::context(), limit);
    co_await timer.async_wait(asio::use_awaitable);
}

constexpr std::string_view sign_in_unavailable = "Claude sign-in status unavailable";

}

asio::awaitable<ampora::Result<std::optional<bool>>> claude_account(
    pellam_agent::AgentHost& host, ClaudeAccountSettings settings)
{
    auto found = co_await host.discover(pellam_agent::Harness::Claude, pellam_agent::discover::Refresh::WhenUnusable);
    // Not installed is an answer, not a failure: the result succeeds and holds an empty optional.
    if (!found.path)
        co_return std::optional<bool>();

    process::Command command(*found.path, { "auth", "status", "--json" });
    process::configure_text_cli(
        command, pellam_agent::Harness::Claude, process::entries_or_host(host.settings().environment));
    // Set after configure_text_cli, so the search path that discovery found has the last word.
    command.set_env("PATH", found.path_env);
    ampora::process::StreamLaunch launch;
    launch.program = command.program();
    launch.arguments = command.arguments();
    for (const auto& [name, value] : command.environment())
        launch.environment.push_back(name + "=" + value);
    auto child = ampora::process::spawn_streaming(std::move(launch));
    if (!child)
        co_return ampora::fail(child.error().message);
    auto piped = ampora::process::PipedFinish::start(std::move(*child), {}, settings.output_limit);

    using namespace asio::experimental::awaitable_operators;
    auto finished = piped->finished();
    auto timer = wait_for_sign_in_limit(settings.limit);
    // The operator waits for whichever side ends first and cancels the other. Index 0 means the
    // program finished, index 1 that the time ran out.
    auto first = co_await (std::move(finished) || std::move(timer));
    if (first.index() != 0) {
        // The signal goes to the whole process group, so helpers the program started end with it.
        // The race cancelled the first wait, so finished() is awaited anew before the child's
        // state is dropped.
        ampora::process::signal_group(piped->group(), SIGKILL);
        co_await piped->finished();
        co_return ampora::fail("Claude sign-in check timed out");
    }
    auto output = piped->take();
    if (output.end == ampora::process::PipedOutput::End::OverLimit)
        co_return ampora::fail("Claude sign-in check wrote more than 16 MiB.");
    if (output.end == ampora::process::PipedOutput::End::WaitFailed)
        co_return ampora::fail("Could not wait for the Claude sign-in check.");
    // The exit status is not consulted; the JSON alone decides. An object with "loggedIn": "yes"
    // fails just as plain text does, because the flag must be a boolean.
    auto value = ampora::json::read(output.output);
    if (!value || !value->is_object() || !value->contains("loggedIn") || !(*value)["loggedIn"].is_boolean())
        co_return ampora::fail(std::string(sign_in_unavailable));
    co_return std::optional<bool>((*value)["loggedIn"].get<bool>());
}

}

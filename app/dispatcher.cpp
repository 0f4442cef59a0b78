// Command dispatch: exact name match, in place or as a task, one answer per request.
#include "app/dispatcher.h"

#include "app/command_table.h"
#include "platform/json/json.h"
#include "platform/runtime/runtime.h"

#include <exception>

namespace quillon_lib {

using namespace commands;
namespace asio = boost::asio;

namespace {

// A body that throws is answered with the failure's text, like any other error of that command.
std::string unexpected_failure_text(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "The command failed unexpectedly.";
    }
}

Reply run_sync(const SyncBody& body, Invocation& invocation)
{
    try {
        return body(invocation);
    } catch (...) {
        return ampora::fail(unexpected_failure_text(std::current_exception()));
    }
}

asio::awaitable<void> run_task(Command command, std::shared_ptr<Invocation> invocation)
{
    Reply reply = ampora::fail("The command failed unexpectedly.");
    try {
        if (auto* body = std::get_if<TaskBody>(&command.body)) {
            reply = co_await (*body)(*invocation);
        } else if (command.runs == Runs::BlockingPool) {
            auto& sync = std::get<SyncBody>(command.body);
            reply = co_await ampora::runtime::run_blocking([&] { return run_sync(sync, *invocation); });
        } else {
            reply = run_sync(std::get<SyncBody>(command.body), *invocation);
        }
    } catch (...) {
        reply = ampora::fail(unexpected_failure_text(std::current_exception()));
    }
    invocation->reply_slot().answer(std::move(reply));
}

}

// The name comes from the request path, so it is repeated as any other refused text is.
std::string command_not_found(std::string_view name) { return "Command " + json::excerpt(name) + " not found"; }

Taken dispatch(ampora::shell::Application& app, ampora::shell::Request request)
{
    const Command* command = find_command(request.command);
    if (!command)
        return Taken::No;
    run_command(app, *command, std::move(request));
    return Taken::Yes;
}

void run_command(ampora::shell::Application& app, const Command& command, ampora::shell::Request request)
{
    auto invocation = std::make_shared<Invocation>(app, std::move(request));
    if (command.runs == Runs::MainThread) {
        AMPORA_ASSERT_UI_THREAD(app.ui_thread());
        invocation->reply_slot().answer(run_sync(std::get<SyncBody>(command.body), *invocation));
        return;
    }
    ampora::runtime::spawn(run_task(command, std::move(invocation)));
}

}

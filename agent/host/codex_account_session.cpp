// The Codex account commands' work: account servers, the browser sign-in and its wait, sign-out.
#include "agent/host/agent_host.h"

#include "agent/adapters/codex/app_server.h"
#include "agent/adapters/codex/codex_account.h"
#include "agent/adapters/codex/codex_launch.h"
#include "agent/adapters/codex/message_fields.h"
#include "agent/programs/program_discovery.h"
#include "platform/runtime/runtime.h"

namespace pellam_agent {

namespace {

// What one sign-in came to: nothing after success or cancellation, else the failure.
boost::asio::awaitable<std::optional<std::string>> wait_for_sign_in(
    codex::AppServer& server, const std::atomic<bool>& cancel, const CodexAccountTimes& times)
{
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(times.sign_in_limit);
    while (true) {
        // Checked before the deadline, so a sign-in cancelled just as time runs out reports no
        // failure.
        if (cancel.load())
            co_return std::nullopt;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            co_return "The sign-in took longer than ten minutes: try again.";
        // Raising the flag does not wake a pending read, so the wait is cut into slices of
        // `cancel_check`; a cancellation is noticed after about one slice. The last slice is
        // shortened to end at the deadline.
        auto slice = std::min(
            deadline, now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(times.cancel_check));
        ampora::json::Value message;
        auto end = co_await server.next_before(slice, message);
        if (end == codex::AppServer::NextEnd::Ended)
            co_return "Codex stopped before the sign-in finished.";
        // An elapsed slice and any other message both lead back to the checks at the top, so
        // unrelated messages don't extend the limit.
        if (end == codex::AppServer::NextEnd::TimedOut
            || codex::text_field(message, "method") != "account/login/completed")
            continue;
        const auto& params = codex::field_or_null(message, "params");
        const auto& success = codex::field_or_null(params, "success");
        // Only the JSON value true counts as success; a string "true" or a missing field ends as a
        // failure.
        if (success.is_boolean() && success.get<bool>())
            co_return std::nullopt;
        co_return codex::text_field(params, "error").value_or("The sign-in did not finish.");
    }
}

// The sign-in's wait task: its outcome is recorded only while its sign-in is still the current one.
boost::asio::awaitable<void> sign_in_wait(std::shared_ptr<codex::AppServer> server,
    std::shared_ptr<CodexSignInSlot> slot, std::shared_ptr<std::atomic<bool>> cancel, uint64_t generation,
    CodexAccountTimes times, Notifier notifier, ampora::runtime::OneShot<bool>::Sender done)
{
    auto failure = co_await wait_for_sign_in(*server, *cancel, times);
    // Closed before the slot changes, so whoever sees the sign-in as over does not find its server
    // still running.
    co_await server->close();
    {
        std::lock_guard lock(slot->mutex);
        // A wait that ends late must not touch its successor: if sign-in 4 reports after sign-in 5
        // has begun, the numbers differ and the flag, cancel handle and error of 5 stay as they
        // are.
        if (slot->generation == generation) {
            slot->signing_in = false;
            slot->cancel.reset();
            // An empty failure, after success or cancellation, also clears the error.
            slot->error = failure;
        }
    }
    // Called after the lock is released, so a notifier that leads back to the slot can't block on
    // it.
    if (notifier)
        notifier("agent-changed", ampora::json::Value { { "kind", "codex-account" } });
    // Sent last: whoever waits in `end_sign_in` continues only once the server is closed and the
    // slot is settled.
    done.send(true);
}

}

boost::asio::awaitable<ampora::Result<std::unique_ptr<codex::AppServer>>> AgentHost::codex_app_server()
{
    auto found = co_await discover(Harness::Codex, discover::Refresh::WhenUnusable);
    // Without a path the found problem is reported, or the general install text when there is
    // none. A program that was found but has a problem is refused just below.
    if (!found.path)
        co_return ampora::fail(found.problem.value_or(discover::install_problem(Harness::Codex)));
    if (found.problem)
        co_return ampora::fail(*found.problem);
    codex::AppServerLaunch launch;
    launch.program = *found.path;
    launch.search_path = found.path_env;
    launch.host = process::entries_or_host(m_settings->environment);
    launch.codex_home = codex::home(m_data_folder);
    launch.admin_problem = m_settings->codex_admin_problem;
    launch.answer_limit = m_settings->codex_account.answer_limit;
    co_return co_await codex::AppServer::start(std::move(launch));
}

// Takes no account lock, so the account can be read while a sign-in or sign-out holds it.
boost::asio::awaitable<ampora::Result<CodexAccountReply>> AgentHost::codex_account()
{
    auto server = co_await codex_app_server();
    if (!server)
        co_return std::unexpected(server.error());
    auto result = co_await (*server)->call("account/read", ampora::json::Value::object());
    // Closed before the result is looked at, so a failed call closes the server too.
    co_await (*server)->close();
    if (!result)
        co_return std::unexpected(result.error());
    auto account = codex::CodexAccount::from_result(*result);
    CodexAccountReply reply { account.signed_in, account.type, account.email, account.plan_type };
    // Locked only after the last await, so the mutex is never held while the coroutine is
    // suspended.
    std::lock_guard lock(m_codex_sign_in->mutex);
    reply.signing_in = m_codex_sign_in->signing_in;
    reply.sign_in_error = m_codex_sign_in->error;
    co_return reply;
}

boost::asio::awaitable<ampora::Result<std::string>> AgentHost::codex_sign_in()
{
    // Held until the return, so sign-ins and sign-outs run one after another.
    auto permit = co_await m_codex_account_lock.acquire();
    // An earlier sign-in is cancelled and waited for before a new server starts.
    co_await end_sign_in();
    auto started = co_await codex_app_server();
    if (!started)
        co_return std::unexpected(started.error());
    // Made shared because the wait task keeps the server running after this function has returned.
    std::shared_ptr<codex::AppServer> server = std::move(*started);
    // Built before the await: g++ 12 cannot keep an initializer list across one.
    ampora::json::Value browser;
    browser["type"] = "chatgpt";
    auto result = co_await server->call("account/login/start", browser);
    if (!result) {
        co_await server->close();
        co_return std::unexpected(result.error());
    }
    auto page = codex::text_field(*result, "authUrl");
    // Only an https page is passed on. On any other answer the server is closed here, since no
    // wait task exists yet to do it.
    if (!page || page->size() < 8 || !page->starts_with("https://")) {
        co_await server->close();
        co_return ampora::fail("Codex did not give a sign-in page.");
    }

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto made = ampora::runtime::OneShot<bool>::make();
    uint64_t generation = 0;
    auto slot = m_codex_sign_in;
    {
        std::lock_guard lock(slot->mutex);
        // The new number makes the outcome of any earlier wait stale.
        generation = ++slot->generation;
        slot->signing_in = true;
        slot->cancel = cancel;
        slot->error.reset();
    }
    auto times = m_settings->codex_account;
    // Started only after the slot is filled in; a wait that finished quickly would otherwise have
    // its outcome overwritten by `signing_in = true`. The task gets shared pointers and copies,
    // never the host itself.
    ampora::runtime::spawn(sign_in_wait(server, slot, cancel, generation, times, m_notifier, std::move(made.first)));
    {
        std::lock_guard lock(slot->mutex);
        // The account lock is still held, so no other sign-in or sign-out can look for the task
        // before it is stored.
        slot->task = std::make_shared<ampora::runtime::OneShot<bool>::Receiver>(std::move(made.second));
    }
    co_return *page;
}

boost::asio::awaitable<void> AgentHost::end_sign_in()
{
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<ampora::runtime::OneShot<bool>::Receiver> task;
    {
        std::lock_guard lock(m_codex_sign_in->mutex);
        m_codex_sign_in->signing_in = false;
        // Both handles are moved out under the lock and used after it, so the mutex is not held
        // during the wait and a second call finds nothing left to end.
        cancel = std::move(m_codex_sign_in->cancel);
        task = std::move(m_codex_sign_in->task);
    }
    if (cancel)
        cancel->store(true);
    // The wait is limited by `end_wait` and its outcome is ignored: a task that is slow to finish
    // delays the next command but can't block it for good.
    if (task) {
        ampora::runtime::OneShotEnd end {};
        (void)co_await task->wait(m_settings->codex_account.end_wait, end);
    }
}

// Only raises the flag and waits for nothing, so it can be called from ordinary code; `shutdown`
// uses it. The task handle stays in the slot.
void AgentHost::codex_cancel_sign_in()
{
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        std::lock_guard lock(m_codex_sign_in->mutex);
        cancel = std::move(m_codex_sign_in->cancel);
    }
    if (cancel)
        cancel->store(true);
}

boost::asio::awaitable<ampora::Result<void>> AgentHost::codex_sign_out()
{
    auto permit = co_await m_codex_account_lock.acquire();
    // Comes before the logout, because a sign-in still pending could complete afterwards and sign
    // the account in again.
    co_await end_sign_in();
    auto server = co_await codex_app_server();
    if (!server)
        co_return std::unexpected(server.error());
    auto result = co_await (*server)->call("account/logout", ampora::json::Value::object());
    co_await (*server)->close();
    if (!result)
        co_return std::unexpected(result.error());
    co_return ampora::Result<void> {};
}

}

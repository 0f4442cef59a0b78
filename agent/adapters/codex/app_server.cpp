// Starting, speaking to and closing an account server.
#include "agent/adapters/codex/app_server.h"

#include "agent/adapters/codex/codex_launch.h"
#include "agent/adapters/codex/codex_lines.h"
#include "agent/adapters/codex/message_fields.h"
#include "agent/programs/child_env.h"
#include "agent/programs/codex_admin_settings.h"
#include "platform/process/stream_child.h"
#include "platform/runtime/runtime.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>

namespace pellam_agent::codex {

namespace {

using Pipe = boost::asio::posix::stream_descriptor;

std::string system_words(int code) { return std::strerror(code); }

// Standard error is not wanted, but a server writing to a closed pipe would die of it.
boost::asio::awaitable<void> discard_errors(ampora::fs::UniqueFd error_output)
{
    Pipe pipe(ampora::runtime::context(), error_output.release());
    char buffer[4096];
    while (true) {
        boost::system::error_code error;
        size_t got = co_await pipe.async_read_some(
            boost::asio::buffer(buffer), boost::asio::redirect_error(boost::asio::use_awaitable, error));
        if (error || got == 0)
            co_return;
    }
}

}

AppServer::~AppServer()
{
    if (m_pid <= 1 || m_reaped)
        return;
    ampora::process::signal_group(m_pid, SIGKILL);
    std::thread([pid = m_pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
}

boost::asio::awaitable<ampora::Result<std::unique_ptr<AppServer>>> AppServer::start(AppServerLaunch launch)
{
    auto problem
        = launch.admin_problem ? launch.admin_problem() : admin_settings_problem(admin_settings_paths(launch.host));
    if (problem)
        co_return ampora::fail(*problem);
    auto child_home = make_home(launch.codex_home);
    if (!child_home) {
        const auto& error = child_home.error();
        co_return ampora::fail(error.os_code ? system_words(error.os_code) : error.message);
    }

    process::Command command(launch.program, command_args(std::nullopt));
    command.clear_env();
    command.apply_env(process::child_env(Harness::Codex, launch.search_path, launch.host));
    command.set_env("HOME", child_home->native());
    command.set_env("CODEX_HOME", launch.codex_home.native());
    ampora::process::StreamLaunch stream;
    stream.program = launch.program;
    stream.arguments = command.arguments();
    for (const auto& [name, value] : command.environment())
        stream.environment.push_back(name + "=" + value);
    stream.working_folder = launch.codex_home;
    auto child = ampora::process::spawn_streaming(std::move(stream));
    if (!child)
        co_return ampora::fail("Codex could not be started (" + system_words(child.error().os_code) + ").");

    std::unique_ptr<AppServer> server(new AppServer());
    server->m_pid = child->pid;
    server->m_pidfd = std::move(child->pidfd);
    server->m_answer_limit = launch.answer_limit;
    server->m_close_wait = launch.close_wait;
    if (child->error)
        ampora::runtime::spawn(discard_errors(std::move(child->error)));
    if (!child->input) {
        co_await server->close();
        co_return ampora::fail("Codex has no input.");
    }
    if (!child->output) {
        co_await server->close();
        co_return ampora::fail("Codex has no output.");
    }
    server->m_input = std::make_unique<Pipe>(ampora::runtime::context(), child->input.release());
    server->m_output = std::make_unique<Pipe>(ampora::runtime::context(), child->output.release());

    // Plain statements around each await: g++ 12 miscompiles an await inside a conditional.
    std::optional<std::string> failure;
    auto sent_initialize = co_await server->send(initialize_line());
    if (!sent_initialize) {
        failure = sent_initialize.error().message;
    } else {
        auto answer = co_await server->wait_for(initialize_id);
        if (!answer)
            failure = answer.error().message;
        else
            failure = version_problem(*answer);
    }
    if (!failure) {
        if (auto sent = co_await server->send(initialized_line()); !sent)
            failure = sent.error().message;
    }
    if (failure) {
        co_await server->close();
        co_return ampora::fail(*failure);
    }
    co_return server;
}

boost::asio::awaitable<ampora::Result<ampora::json::Value>> AppServer::call(
    std::string_view method, const ampora::json::Value& params)
{
    uint64_t id = ++m_counter;
    if (auto sent = co_await send(request(id, method, params)); !sent)
        co_return std::unexpected(sent.error());
    co_return co_await wait_for(id);
}

boost::asio::awaitable<ampora::Result<void>> AppServer::send(std::string_view line)
{
    std::string bytes = std::string(line) + "\n";
    std::string_view left = bytes;
    while (!left.empty()) {
        if (!m_input)
            co_return ampora::fail("Codex stopped reading (" + system_words(EPIPE) + ").");
        ssize_t written = ::write(m_input->native_handle(), left.data(), left.size());
        if (written > 0) {
            left.remove_prefix(static_cast<size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            int code = errno;
            m_input.reset();
            co_return ampora::fail("Codex stopped reading (" + system_words(code) + ").");
        }
        boost::system::error_code error;
        co_await m_input->async_wait(Pipe::wait_write, boost::asio::redirect_error(boost::asio::use_awaitable, error));
    }
    co_return ampora::Result<void> {};
}

boost::asio::awaitable<AppServer::LineEnd> AppServer::read_line(
    std::string& line, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    using namespace boost::asio::experimental::awaitable_operators;
    while (true) {
        if (auto lf = m_pending.find('\n'); lf != std::string::npos) {
            line = m_pending.substr(0, lf);
            m_pending.erase(0, lf + 1);
            co_return LineEnd::Line;
        }
        if (m_output_ended || !m_output) {
            // What came after the last line feed is the last line.
            if (m_pending.empty())
                co_return LineEnd::Ended;
            line = std::exchange(m_pending, {});
            co_return LineEnd::Line;
        }
        char buffer[8192];
        ssize_t got = ::read(m_output->native_handle(), buffer, sizeof buffer);
        if (got > 0) {
            m_pending.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            m_output_ended = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        boost::system::error_code error;
        if (!deadline) {
            co_await m_output->async_wait(
                Pipe::wait_read, boost::asio::redirect_error(boost::asio::use_awaitable, error));
            continue;
        }
        if (std::chrono::steady_clock::now() >= *deadline)
            co_return LineEnd::TimedOut;
        boost::asio::steady_timer timer(ampora::runtime::context());
        timer.expires_at(*deadline);
        auto first = co_await (
            m_output->async_wait(Pipe::wait_read, boost::asio::redirect_error(boost::asio::use_awaitable, error))
            || timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, error)));
        if (first.index() == 1)
            co_return LineEnd::TimedOut;
    }
}

boost::asio::awaitable<std::optional<ampora::json::Value>> AppServer::next()
{
    std::string line;
    while (co_await read_line(line, std::nullopt) == LineEnd::Line) {
        if (auto value = ampora::json::read(line))
            co_return std::move(*value);
    }
    co_return std::nullopt;
}

boost::asio::awaitable<AppServer::NextEnd> AppServer::next_before(
    std::chrono::steady_clock::time_point deadline, ampora::json::Value& message)
{
    std::string line;
    while (true) {
        auto end = co_await read_line(line, deadline);
        if (end == LineEnd::Ended)
            co_return NextEnd::Ended;
        if (end == LineEnd::TimedOut)
            co_return NextEnd::TimedOut;
        if (auto value = ampora::json::read(line)) {
            message = std::move(*value);
            co_return NextEnd::Message;
        }
    }
}

boost::asio::awaitable<ampora::Result<ampora::json::Value>> AppServer::wait_for(uint64_t id)
{
    auto deadline = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_answer_limit);
    std::string line;
    while (true) {
        auto end = co_await read_line(line, deadline);
        if (end == LineEnd::Ended)
            co_return ampora::fail("Codex ended without answering.");
        if (end == LineEnd::TimedOut)
            co_return ampora::fail("Codex did not answer within twenty seconds.");
        auto message = ampora::json::read(line);
        if (!message || !message->is_object())
            continue;
        const auto* method = field(*message, "method");
        const auto* answered = field(*message, "id");
        if (!method && answered && as_unsigned(*answered) == id) {
            if (auto error = answer_error(*message))
                co_return ampora::fail(*error);
            co_return field_or_null(*message, "result");
        }
        if (method && answered) {
            if (auto sent = co_await send(refusal(*answered)); !sent)
                co_return std::unexpected(sent.error());
        }
    }
}

boost::asio::awaitable<void> AppServer::close()
{
    using namespace boost::asio::experimental::awaitable_operators;
    m_input.reset();
    if (m_pid > 1 && !m_reaped) {
        boost::asio::steady_timer timer(ampora::runtime::context());
        timer.expires_after(m_close_wait);
        boost::system::error_code error;
        auto first = co_await (ampora::process::wait_exit(m_pid, std::move(m_pidfd))
            || timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, error)));
        if (first.index() == 1) {
            ampora::process::signal_group(m_pid, SIGKILL);
            (void)co_await ampora::process::wait_exit(m_pid, {});
        }
        m_reaped = true;
    }
    m_output.reset();
    m_pending.clear();
}

}

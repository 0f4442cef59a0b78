// What a command body is given, and how the command table describes one command.
#pragma once

#include "app/arguments.h"
#include "platform/shell/application.h"
#include "platform/shell/invoke.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellam_agent {
class AgentHost;
}
namespace quillon_lib::chat {
class Turns;
}

namespace quillon_lib::commands {

using ampora::shell::Answer;
using ampora::shell::Reply;

// One request in the hands of its command: the values the dispatcher supplies and the page's arguments.
class Invocation {
public:
    Invocation(ampora::shell::Application& app, ampora::shell::Request request)
        : m_app(app)
        , m_request(std::move(request))
        , m_arguments(m_request.command, m_request.payload, app.page_link(), m_request.page)
    {
    }

    ampora::shell::Application& app() { return m_app; }
    const std::string& command() const { return m_request.command; }
    const Arguments& args() const { return m_arguments; }
    const ampora::shell::InvokeBody& payload() const { return m_request.payload; }

    // The label of the window whose page sent the request.
    [[nodiscard]] Result<std::string> window() const;
    // The shared agent host and the chat-turn table, once registered.
    [[nodiscard]] Result<std::shared_ptr<pellam_agent::AgentHost>> host() const;
    [[nodiscard]] Result<std::shared_ptr<chat::Turns>> turns() const;

    const ampora::shell::ReplySlot& reply_slot() const { return m_request.reply; }

private:
    ampora::shell::Application& m_app;
    ampora::shell::Request m_request;
    Arguments m_arguments;
};

enum class Runs {
    // In place on the UI thread, before the dispatcher returns.
    MainThread,
    // As one task on the async runtime.
    Task,
    // As one task whose body runs on the blocking pool.
    BlockingPool,
};

using SyncBody = std::function<Reply(Invocation&)>;
using TaskBody = std::function<boost::asio::awaitable<Reply>(Invocation&)>;

struct Command {
    std::string_view name;
    Runs runs;
    std::variant<SyncBody, TaskBody> body;
};

inline Command in_place(std::string_view name, SyncBody body) { return { name, Runs::MainThread, std::move(body) }; }
inline Command task(std::string_view name, TaskBody body) { return { name, Runs::Task, std::move(body) }; }
inline Command blocking(std::string_view name, SyncBody body) { return { name, Runs::BlockingPool, std::move(body) }; }

// Turns a body's Result<T> into a reply value.
template<typename T>
Reply to_reply(Result<T> result)
{
    if (!result)
        return std::unexpected(std::move(result).error());
    if constexpr (std::is_void_v<T>)
        return json::Value(nullptr);
    else
        return json::Value(std::move(result).value());
}

// The commands of each part of the program; app/command_table.cpp joins them.
std::vector<Command> window_commands();
std::vector<Command> credential_commands();
std::vector<Command> desktop_commands();
std::vector<Command> library_commands();
std::vector<Command> engine_commands();
std::vector<Command> energy_commands();
std::vector<Command> infrastructure_commands();
std::vector<Command> agent_commands();
// The shell's own commands, which the page may call beside the program's.
std::vector<Command> shell_commands();

}

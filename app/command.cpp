// Given values of an invocation.
#include "app/command.h"

#include "agent/host/agent_host.h"
#include "agent/project/chat_turns.h"

namespace quillon_lib::commands {

// Shared by host() and turns(), so their failures differ only in the field name and the command.
static std::unexpected<ampora::Error> not_managed(std::string_view key, const std::string& command)
{
    return ampora::fail("state not managed for field `" + std::string(key) + "` on command `" + command
        + "`. You must call `.manage()` before using this command");
}

Result<std::string> Invocation::window() const
{
    // An empty label means the request carries no window.
    if (m_request.window.empty())
        return ampora::fail("current webview is not a WebviewWindow");
    return m_request.window;
}

Result<std::shared_ptr<pellam_agent::AgentHost>> Invocation::host() const
{
    // Looked up by type; a null result becomes an error here, so a command body that gets a value
    // can use the pointer directly.
    auto host = m_app.find_state<pellam_agent::AgentHost>();
    if (!host)
        return not_managed("host", m_request.command);
    return host;
}

Result<std::shared_ptr<chat::Turns>> Invocation::turns() const
{
    auto turns = m_app.find_state<chat::Turns>();
    if (!turns)
        return not_managed("turns", m_request.command);
    return turns;
}

}

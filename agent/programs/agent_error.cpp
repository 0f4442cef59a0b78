// Texts and kinds of the host's errors.
#include "agent/programs/agent_error.h"

#include <cstring>

namespace pellam_agent {

ampora::Error agent_error(AgentErrorKind kind, std::string_view message)
{
    using ampora::ErrorKind;
    switch (kind) {
    case AgentErrorKind::UnknownRun:
        return { "unknown_run", ErrorKind::NotFound };
    case AgentErrorKind::Unavailable:
        return { std::string(message), ErrorKind::Unavailable };
    case AgentErrorKind::Unsupported:
        return { std::string(message), ErrorKind::InvalidInput };
    case AgentErrorKind::AlreadySettled:
        return { "already_settled", ErrorKind::Stale };
    case AgentErrorKind::Invalid:
        return { std::string(message), ErrorKind::InvalidInput };
    case AgentErrorKind::Io:
        return { "io: " + std::string(message), ErrorKind::Os };
    case AgentErrorKind::StoppedBeforeStart:
        return { "the turn was stopped before it started", ErrorKind::Busy };
    }
    return { std::string(message) };
}

std::string system_text(int code) { return std::strerror(code); }

}

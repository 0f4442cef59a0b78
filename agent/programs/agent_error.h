// The errors of the agent host and its runs, as the texts the person reads.
#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace pellam_agent {

enum class AgentErrorKind { UnknownRun, Unavailable, Unsupported, AlreadySettled, Invalid, Io, StoppedBeforeStart };

// "unknown_run", "already_settled", "io: <system text>", "the turn was stopped before it
// started", or the carried message unchanged.
[[nodiscard]] ampora::Error agent_error(AgentErrorKind kind, std::string_view message = {});

[[nodiscard]] inline std::unexpected<ampora::Error> agent_fail(AgentErrorKind kind, std::string_view message = {})
{
    return std::unexpected(agent_error(kind, message));
}

// The system's own words for errno `code`, without our "(os error N)" suffix.
[[nodiscard]] std::string system_text(int code);

}

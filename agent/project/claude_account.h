// Whether Claude Code is signed in to its own account, as the installed program itself says.
#pragma once

#include "agent/host/agent_host.h"
#include "platform/error.h"
#include "platform/process/piped_run.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>

namespace quillon_lib::project {

struct ClaudeAccountSettings {
    std::chrono::milliseconds limit { 8000 };
    size_t output_limit = ampora::process::stream_cap;
};

// The `loggedIn` flag of "auth status --json", or nothing when Claude Code is not installed. Fails
// with a sentence when the program hangs, cannot run, writes too much or answers something else.
[[nodiscard]] boost::asio::awaitable<ampora::Result<std::optional<bool>>> claude_account(
    pellam_agent::AgentHost& host, ClaudeAccountSettings settings = {});

}

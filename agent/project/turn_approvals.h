// The open approvals of one project turn and the person's answer to one of them; remembering an
// allowed exact command answers its digest, which later turns of the chat send back.
#pragma once

#include "agent/host/agent_host.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::project_agent {

inline constexpr std::string_view cannot_save_text = "This command approval cannot be saved.";

boost::asio::awaitable<std::vector<pellam_agent::run::ApprovalView>> project_approvals(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id);

// The remembered digest, or none when not remembering. A remember that cannot be honoured
// settles nothing.
boost::asio::awaitable<ampora::Result<std::optional<std::string>>> answer_project_approval(
    std::shared_ptr<pellam_agent::AgentHost> host, std::string run_id, std::string approval_id, bool allow,
    bool remember);

}

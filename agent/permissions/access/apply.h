// The chat's access mode and standing grants applied to a policy decision: what is finally done, and
// why, when a question is answered without the person.
#pragma once

#include "agent/permissions/access_mode.h"
#include "agent/permissions/chat_grant.h"
#include "agent/permissions/decision.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::access {

inline constexpr std::string_view sandbox_refusal = "This chat requires the Claude Code Bash sandbox.";

struct Applied {
    policy::Decision decision;
    // "auto-edit", "full-access" or "chat" when a question was allowed without the person.
    std::optional<std::string> reason;
};

[[nodiscard]] Applied apply(const policy::Decision& decision, run::AccessMode access,
    const std::vector<ChatGrant>& grants, const std::string& tool, const ampora::json::Value& input,
    const std::filesystem::path& project);

}

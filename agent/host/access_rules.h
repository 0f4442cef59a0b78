// The seam to the permission policy and the chat's access rules. The default asks the person
// about everything ("other") and lets no access mode or grant answer for them.
#pragma once

#include "agent/adapters/chat_grant.h"
#include "agent/adapters/decision.h"
#include "agent/host/turn_spec.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent {

struct AppliedDecision {
    policy::Decision decision;
    // Present when the access mode or a grant turned an ask into a permission: "auto-edit",
    // "full-access" or "chat".
    std::optional<std::string> reason;
};

class AccessRules {
public:
    virtual ~AccessRules() = default;
    virtual policy::Decision decide(
        const std::string& tool, const ampora::json::Value& input, const std::filesystem::path& project) const;
    virtual AppliedDecision apply(const policy::Decision& decision, run::AccessMode access,
        const std::vector<access::ChatGrant>& grants, const std::string& tool, const ampora::json::Value& input,
        const std::filesystem::path& working_folder) const;
    virtual std::optional<access::ChatGrant> grant_for(const std::string& tool, const ampora::json::Value& input,
        const std::string& kind, const std::optional<std::string>& target,
        const std::filesystem::path& working_folder) const;
};

}

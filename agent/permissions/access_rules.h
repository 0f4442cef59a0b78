// The seam to the permission policy and the chat's access rules. By default every request is judged
// by the policy, then by the chat's access mode and grants; tests may put other rules in their place.
#pragma once

#include "agent/permissions/access/apply.h"
#include "agent/permissions/access_mode.h"
#include "agent/permissions/chat_grant.h"
#include "agent/permissions/decision.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent {

// The final decision, with the reason when the access mode or a grant turned an ask into a
// permission: "auto-edit", "full-access" or "chat".
using AppliedDecision = access::Applied;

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

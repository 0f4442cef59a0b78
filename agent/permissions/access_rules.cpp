// The access rules every run uses: the permission policy, then the chat's access mode and grants.
#include "agent/permissions/access_rules.h"

#include "agent/permissions/access/grants.h"
#include "agent/permissions/policy/decide.h"

namespace pellam_agent {

// Looks at the request alone, without mode or grants; the decision is meant to be passed on to
// apply().
policy::Decision AccessRules::decide(
    const std::string& tool, const ampora::json::Value& input, const std::filesystem::path& project) const
{
    return policy::decide(tool, input, project);
}

AppliedDecision AccessRules::apply(const policy::Decision& decision, run::AccessMode access,
    const std::vector<access::ChatGrant>& grants, const std::string& tool, const ampora::json::Value& input,
    const std::filesystem::path& working_folder) const
{
    // The qualified name reaches the free function, where a bare apply would be this method. The
    // parameter named access does not hide the namespace, because a name before "::" is looked up
    // among namespaces and types only.
    return access::apply(decision, access, grants, tool, input, working_folder);
}

// Needs the same folder that apply() gets later, or the digest will not match again.
std::optional<access::ChatGrant> AccessRules::grant_for(const std::string& tool, const ampora::json::Value& input,
    const std::string& kind, const std::optional<std::string>& target,
    const std::filesystem::path& working_folder) const
{
    return access::grant_for(tool, input, kind, target, working_folder);
}

}

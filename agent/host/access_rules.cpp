// The ask-everything default of the access rules.
#include "agent/host/access_rules.h"

namespace pellam_agent {

policy::Decision AccessRules::decide(const std::string&, const ampora::json::Value&, const std::filesystem::path&) const
{
    // This is the same answer for every tool, input and project, so no tool name has to be known
    // here for the person to be asked.
    return policy::Ask { "other", std::nullopt };
}

AppliedDecision AccessRules::apply(const policy::Decision& decision, run::AccessMode,
    const std::vector<access::ChatGrant>&, const std::string&, const ampora::json::Value&,
    const std::filesystem::path&) const
{
    // The decision passes through untouched, and the empty reason says that no access mode or
    // grant changed it.
    return { decision, std::nullopt };
}

std::optional<access::ChatGrant> AccessRules::grant_for(const std::string&, const ampora::json::Value&,
    const std::string&, const std::optional<std::string>&, const std::filesystem::path&) const
{
    return std::nullopt;
}

}

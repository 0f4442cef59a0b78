// The launch of a Codex turn through the host's program seam: the device check, the home, the
// arguments, the environment with the commit identity, the thread line and the turn's reader.
#pragma once

#include "agent/adapters/codex/codex_reader.h"
#include "agent/adapters/codex/openai_base.h"
#include "agent/permissions/access_rules.h"
#include "agent/programs/program_launch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellam_agent::codex {

class CodexSetup final : public ProgramSetup {
public:
    // `rules` judges file changes, the program's own tool calls and each path a command reads.
    explicit CodexSetup(std::shared_ptr<const AccessRules> rules);

    // For tests: the administrator settings check and the API base.
    std::function<std::optional<std::string>()> admin_problem;
    std::string api_base = openai_api_base();

    boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) override;

private:
    std::shared_ptr<const AccessRules> m_rules;
};

}

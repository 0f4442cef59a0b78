// The launch steps of a Claude Code turn: its tool-endpoint file, sign-in settings, arguments,
// environment, key socket, opening and interrupt lines, and a fresh reader.
#pragma once

#include "agent/programs/program_launch.h"

namespace pellam_agent::claude {

class ClaudeSetup final : public ProgramSetup {
public:
    boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) override;
};

// The plan without the coroutine around it, for callers that only build it.
[[nodiscard]] ampora::Result<ProgramPlan> claude_plan(const LaunchContext& context);

}

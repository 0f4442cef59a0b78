// A turn's program that only sleeps: the agent host starts and registers a real run for it, and
// the bearer token the host made is kept for callers of the run's tool endpoint and written to
// the run's server file as the agent programs are given it.
#pragma once

#include "agent/host/host_settings.h"
#include "agent/programs/program_launch.h"
#include "tests/fakes/agent_program_seam.h"

namespace pellam_agent::testing {

class SleepingProgram final : public ProgramSetup {
public:
    std::string token;

    boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) override
    {
        token = context.bearer_token;
        ProgramPlan plan;
        plan.arguments = { "600" };
        // The server file an agent program reads its endpoint and token from.
        ampora::json::Value servers = ampora::json::Value::object();
        if (context.endpoint_url)
            servers["pellam"] = { { "url", *context.endpoint_url },
                { "headers", { { "Authorization", "Bearer " + context.bearer_token } } } };
        plan.files.push_back({ context.config_path, ampora::json::write({ { "mcpServers", servers } }) });
        plan.environment = { "LANG=C.UTF-8" };
        plan.reader = std::make_unique<ScenarioReader>();
        plan.describe = [](const ampora::json::Value& input, run::Description) { return input; };
        co_return plan;
    }

    // Host settings that start /bin/sleep through this setup for Claude turns.
    static std::shared_ptr<HostSettings> settings(std::shared_ptr<SleepingProgram> setup)
    {
        auto made = std::make_shared<HostSettings>();
        made->find_program = [](Harness) -> boost::asio::awaitable<FoundProgram> {
            co_return FoundProgram { "/bin/sleep", "/usr/bin:/bin", std::nullopt };
        };
        made->programs[Harness::Claude] = std::move(setup);
        return made;
    }
};

}

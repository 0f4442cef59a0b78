// The launch steps and output reader of the stand-in agent program: its lines are JSON objects
// that name an event, a permission request or a line to send, and its answers are JSON lines.
#pragma once

#include "agent/programs/program_launch.h"

#include <sys/socket.h>

namespace pellam_agent::testing {

// {"event": <log line>, "gated": true?}, {"permission": id, "tool", "input", "step"?},
// {"send": text}, {"turn-start": text}, {"interrupt-line": text}; other lines give nothing.
class ScenarioReader final : public run::Reader {
public:
    std::vector<run::Outcome> read(std::string_view line) override
    {
        std::vector<run::Outcome> outcomes;
        auto parsed = ampora::json::read(line);
        if (!parsed || !parsed->is_object())
            return outcomes;
        const auto& value = *parsed;
        if (value.contains("event")) {
            auto event = run::read_event_line(ampora::json::write(value["event"]));
            if (event)
                outcomes.push_back(run::outcome::Event { std::move(event->kind), value.value("gated", false) });
        } else if (value.contains("permission")) {
            std::string id = value["permission"];
            run::outcome::Permission request;
            request.reply.line = [id](bool allowed, const ampora::json::Value& input, std::string_view message) {
                ampora::json::Value answer { { "answer", id }, { "allowed", allowed } };
                if (allowed)
                    answer["input"] = input;
                else
                    answer["message"] = message;
                return ampora::json::write(answer);
            };
            request.tool = value.value("tool", "");
            request.input = value.value("input", ampora::json::Value());
            if (value.contains("step"))
                request.decides_step = value["step"].get<std::string>();
            outcomes.push_back(std::move(request));
        } else if (value.contains("send")) {
            outcomes.push_back(run::outcome::Send { value["send"] });
        } else if (value.contains("turn-start")) {
            outcomes.push_back(run::outcome::TurnStart { value["turn-start"] });
        } else if (value.contains("interrupt-line")) {
            outcomes.push_back(run::outcome::Interrupt { value["interrupt-line"] });
        }
        return outcomes;
    }
};

// Arguments with the session, an environment of the given entries, the tool-endpoint file with
// the bearer token, a key handed over on descriptor 3, one opening line per entry of `opening`.
class ScenarioSetup final : public ProgramSetup {
public:
    std::vector<std::string> environment;
    std::vector<std::string> opening { R"({"open":true})" };
    std::optional<std::string> interrupt_line = R"({"interrupt":true})";

    boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) override
    {
        ProgramPlan plan;
        plan.arguments = { "--session-id=" + context.spec.session.id };
        plan.environment = environment;
        ampora::json::Value servers = ampora::json::Value::object();
        if (context.endpoint_url)
            servers["pellam"] = { { "url", *context.endpoint_url },
                { "headers", { { "Authorization", "Bearer " + context.bearer_token } } } };
        plan.files.push_back({ context.config_path, ampora::json::write({ { "mcpServers", servers } }) });
        if (context.api_key) {
            int pair[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
                co_return ampora::fail_os();
            ampora::fs::UniqueFd ours(pair[0]);
            std::string line = *context.api_key + "\n";
            if (::write(ours.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                co_return ampora::fail_os();
            plan.handed.push_back({ ampora::fs::UniqueFd(pair[1]), 3 });
            plan.environment.push_back("CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR=3");
        }
        plan.opening_lines = opening;
        plan.interrupt_line = interrupt_line;
        plan.reader = std::make_unique<ScenarioReader>();
        plan.describe = [](const ampora::json::Value& input, run::Description how) {
            return how == run::Description::Summary ? ampora::json::Value { { "summary", input } } : input;
        };
        co_return plan;
    }
};

}

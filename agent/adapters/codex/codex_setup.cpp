// Preparing a Codex turn's child.
#include "agent/adapters/codex/codex_setup.h"

#include "agent/adapters/codex/codex_launch.h"
#include "agent/adapters/codex/codex_lines.h"
#include "agent/adapters/codex/command_recogniser.h"
#include "agent/adapters/codex/project_isolation.h"
#include "agent/programs/agent_error.h"
#include "agent/programs/child_env.h"
#include "agent/programs/codex_admin_settings.h"
#include "platform/runtime/runtime.h"

namespace pellam_agent::codex {

// Turns a launch context into a complete plan for one Codex turn. The administrator settings and
// the child's home are checked first, and a problem with either ends the launch before anything
// else is built. Arguments and environment are then gathered, and the thread line, prompt and two
// judges are handed to the reader that the plan carries. The access rules are shared by pointer,
// so the judges keep them alive without needing this object.
CodexSetup::CodexSetup(std::shared_ptr<const AccessRules> rules)
    : m_rules(std::move(rules))
{
}

boost::asio::awaitable<ampora::Result<ProgramPlan>> CodexSetup::prepare(const LaunchContext& context)
{
    const auto& host = context.host_environment;
    // When the hook is set it replaces the real check. Any text returned becomes the message of an
    // Unavailable error.
    auto problem = admin_problem ? admin_problem() : admin_settings_problem(admin_settings_paths(host));
    if (problem)
        co_return agent_fail(AgentErrorKind::Unavailable, *problem);
    auto child_home = prepare_home(context.codex_home);
    if (!child_home)
        co_return agent_fail(AgentErrorKind::Io,
            child_home.error().os_code ? system_text(child_home.error().os_code) : child_home.error().message);

    ProgramPlan plan;
    plan.arguments = command_args(context.endpoint_url);
    for (auto& argument : untrusted_project_args(context.spec.working_folder))
        plan.arguments.push_back(std::move(argument));
    if (context.api_key) {
        for (auto& argument : api_key_args(api_base))
            plan.arguments.push_back(std::move(argument));
    }
    process::Command command(*context.program.executable);
    // Clearing first means host variables reach the child only through child_env. HOME and
    // CODEX_HOME are set after it, so they point at the prepared folders.
    command.clear_env();
    command.apply_env(process::child_env(Harness::Codex, context.program.search_path, host));
    command.set_env("HOME", child_home->native());
    command.set_env("CODEX_HOME", context.codex_home.native());
    command.set_env("PELLAM_MCP_TOKEN", context.bearer_token);
    std::string search_path = context.program.search_path;
    // Named before the await: g++ 12 frees a capturing temporary twice across one.
    auto read_identity = [search_path, host] { return read_git_identity(search_path, host); };
    auto identity = co_await ampora::runtime::run_blocking(std::move(read_identity));
    command.apply_env(identity);
    // The command serves only to assemble the environment, so this copy has to follow the last
    // change to it.
    for (const auto& [name, value] : command.environment())
        plan.environment.push_back(name + "=" + value);

    const auto& spec = context.spec;
    std::optional<std::string> resume;
    if (spec.session.mode == run::SessionMode::Resume)
        resume = spec.session.id;
    std::string thread
        = thread_line(resume, spec.working_folder, developer_instructions(spec.system_prompt), spec.model);
    // Only the initialize line opens the conversation; the thread line goes to the reader instead.
    plan.opening_lines = { initialize_line() };

    // A local copy lets the lambda own a share of the rules rather than capture `this`.
    auto rules = m_rules;
    PolicyJudge policy = [rules](const std::string& tool, const ampora::json::Value& input,
                             const std::filesystem::path& project) { return rules->decide(tool, input, project); };
    // This copies `policy`, so it must come before the reader takes it by move. The search for
    // Codex's own folder also runs once here, not again for each command.
    CommandJudge commands = [policy, programs = CommandPrograms::of(*context.program.executable),
                                project = spec.working_folder](std::string_view command, std::string_view cwd) {
        return decide_command(command, std::filesystem::path(cwd), project, programs, policy);
    };
    auto reader = std::make_unique<CodexReader>(
        spec.working_folder, spec.prompt, std::move(thread), std::move(policy), std::move(commands));
    reader->set_images(spec.images);
    reader->set_effort(spec.effort);
    reader->set_api_key(context.api_key);
    plan.reader = std::move(reader);
    plan.describe = describe;
    co_return plan;
}

}

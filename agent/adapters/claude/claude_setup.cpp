// A Claude Code turn's launch plan.
#include "agent/adapters/claude/claude_setup.h"

#include "agent/adapters/claude/launch.h"
#include "agent/adapters/claude/reader.h"
#include "agent/adapters/claude/sandbox_leftovers.h"
#include "agent/adapters/claude/sandbox_problem.h"
#include "agent/adapters/claude/stream_lines.h"
#include "agent/permissions/policy/git_hooks_folder.h"
#include "agent/permissions/policy/guarded.h"
#include "agent/permissions/policy/place.h"
#include "agent/programs/agent_error.h"
#include "agent/programs/child_env.h"

namespace pellam_agent::claude {

namespace fs = std::filesystem;
namespace json = ampora::json;

ampora::Result<ProgramPlan> claude_plan(const LaunchContext& context)
{
    const auto& spec = context.spec;
    ProgramPlan plan;
    json::Value servers = context.endpoint_url ? mcp_config(*context.endpoint_url, context.bearer_token)
                                               : json::Value { { "mcpServers", json::Value::object() } };
    plan.files.push_back({ context.config_path, json::write_sorted(servers) });

    // With a key of its own the turn never reads the person's sign-in settings.
    json::Value auth = context.api_key ? json::Value::object() : user_auth_settings(user_settings_path());
    json::Value settings_env = json::Value::object();
    if (auto env = auth.find("env"); env != auth.end()) {
        settings_env = *env;
        auth.erase("env");
    }

    ClaudeLaunch launch;
    launch.session = spec.session;
    launch.mcp_config_path = context.config_path;
    launch.system_prompt = spec.system_prompt;
    launch.auth_settings = std::move(auth);
    launch.model = spec.model;
    launch.effort = spec.effort;
    std::vector<fs::path> absent;
    if (spec.access == run::AccessMode::Bash) {
        launch.sandbox_root = spec.working_folder;
        launch.sandbox_read_only = policy::guarded_entries(spec.working_folder, policy::git_hooks_folder);
        // The programs' settings the project does not hold yet are blocked where they would be made;
        // Claude Code guards its own (.claude, .mcp.json) itself and keeps .claude for its own notes.
        for (auto name : policy::agent_settings_names) {
            std::error_code error;
            fs::path entry = spec.working_folder / name;
            if (name != ".claude" && name != ".mcp.json"
                && fs::symlink_status(entry, error).type() == fs::file_type::not_found)
                absent.push_back(entry);
        }
        launch.sandbox_read_only.insert(launch.sandbox_read_only.end(), absent.begin(), absent.end());
    }
    plan.arguments = command_args(launch);

    process::Command command(context.program.executable.value_or(""), plan.arguments);
    command.clear_env();
    command.apply_env(process::child_env(Harness::Claude, context.program.search_path, context.host_environment));
    for (const auto& [name, value] : process::settings_env_selection(settings_env))
        command.set_env(name, value);
    // The commands a turn runs inherit Claude Code's environment, so no key may stay in it.
    ampora::Result<void> handed;
    auto environment_key = command.env("ANTHROPIC_API_KEY");
    if (context.api_key)
        handed = process::use_anthropic_key(command, *context.api_key, process::KeyOrigin::Saved);
    else if (environment_key && !environment_key->empty())
        handed = process::use_anthropic_key(command, *environment_key, process::KeyOrigin::Environment);
    if (!handed)
        return agent_fail(AgentErrorKind::Io, system_text(handed.error().os_code));
    // Claude Code then keeps the other provider credentials of its environment from the commands.
    // Not in access "bash": there the flag would lift the sandbox's guard of the credential files.
    if (spec.access != run::AccessMode::Bash)
        command.set_env("CLAUDE_CODE_SUBPROCESS_ENV_SCRUB", "1");
    for (const auto& [name, value] : command.environment())
        plan.environment.push_back(name + "=" + value);
    for (auto& [descriptor, number] : command.take_inherited())
        plan.handed.push_back({ std::move(descriptor), number });

    plan.opening_lines = opening_lines(spec.prompt, spec.images);
    plan.interrupt_line = interrupt_line();
    plan.reader
        = std::make_unique<ClaudeReader>(ReaderOptions { .sandboxed_bash = spec.access == run::AccessMode::Bash });
    if (spec.access == run::AccessMode::Bash) {
        plan.explain_error = sandbox_problem;
        // Where the sandbox makes what it lays its block over: Git's folders and the absent entries.
        std::vector<fs::path> swept = std::move(absent);
        for (const auto& entry : launch.sandbox_read_only) {
            if (policy::git_folder_name(entry.parent_path().filename().native()))
                swept.push_back(entry.parent_path());
        }
        auto leftovers = std::make_shared<SandboxLeftovers>(spec.working_folder, std::move(swept));
        plan.after_exit = [leftovers] { leftovers->clear(); };
    }
    plan.describe = [](const json::Value& input, run::Description how) {
        return how == run::Description::Summary ? step_summary(input) : approval_input(input);
    };
    return plan;
}

boost::asio::awaitable<ampora::Result<ProgramPlan>> ClaudeSetup::prepare(const LaunchContext& context)
{
    co_return claude_plan(context);
}

}

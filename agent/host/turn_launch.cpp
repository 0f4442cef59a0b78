// Starting a turn: the checks, the registration of its run, the program's discovery, the
// per-program steps, the child in its own group and the opening lines.
#include "agent/host/agent_host.h"

#include "agent/programs/agent_error.h"
#include "agent/programs/program_discovery.h"
#include "agent/programs/random_id.h"
#include "platform/fs/write_private.h"
#include "platform/process/stream_child.h"

namespace pellam_agent {

// Checks the request, registers the run under the launch lock, then launches with the lock
// released, so a slow discovery does not hold up other starts. The flag in the answer is true when
// the run id was already known.
boost::asio::awaitable<ampora::Result<StartAnswer>> AgentHost::start_with_api_key(
    run::TurnSpec spec, std::optional<std::string> api_key)
{
    auto self = shared_from_this();
    if (spec.access == run::AccessMode::Bash && spec.harness == Harness::Codex)
        co_return agent_fail(AgentErrorKind::Unsupported, "Sandboxed Bash requires Claude Code.");
    // The id becomes part of file names and of the endpoint path, so separators and dots must not
    // get in.
    if (!is_run_id(spec.run_id))
        co_return agent_fail(AgentErrorKind::Invalid, "the run id must be letters, digits or '-'");
    if (!is_uuid(spec.session.id))
        co_return agent_fail(AgentErrorKind::Invalid, "the session id must be a UUID");

    std::shared_ptr<run::Run> reserved;
    {
        // Two starts with the same id pass through here one after the other; the second finds the
        // first's run and answers with it instead of starting another program.
        auto permit = co_await m_launch_lock.acquire();
        forget_old_runs();
        if (run(spec.run_id))
            co_return StartAnswer { spec.run_id, true };
        {
            std::lock_guard registry(m_registry_mutex);
            if (was_cancelled(spec.run_id))
                co_return agent_fail(AgentErrorKind::StoppedBeforeStart);
        }
        auto made = run::Run::reserve(spec, m_data_folder, m_approval_changes, m_notifier, m_settings);
        if (!made)
            co_return std::unexpected(made.error());
        reserved = *made;
        // Checked again because the registry was unlocked while the run was being reserved. This
        // check and the insertion share one lock, so no cancellation recorded under it can fall
        // between them.
        std::lock_guard registry(m_registry_mutex);
        if (was_cancelled(spec.run_id))
            co_return agent_fail(AgentErrorKind::StoppedBeforeStart);
        m_runs.emplace(spec.run_id, reserved);
    }

    auto launched = co_await launch(reserved, std::move(spec), std::move(api_key));
    if (!launched) {
        std::lock_guard registry(m_registry_mutex);
        // A failed launch frees the id for another try. The pointer is compared so that a
        // different run registered under the same id stays. The id is read from the run because
        // spec has been moved from.
        if (auto it = m_runs.find(reserved->id()); it != m_runs.end() && it->second == reserved)
            m_runs.erase(it);
    }
    co_return launched;
}

boost::asio::awaitable<FoundProgram> AgentHost::find_program(Harness harness)
{
    if (m_settings->find_program)
        co_return co_await m_settings->find_program(harness);
    discover::Discovery found = co_await m_discovery.discover(harness, discover::Refresh::WhenUnusable);
    co_return FoundProgram { found.path, found.path_env, found.problem };
}

boost::asio::awaitable<ampora::Result<StartAnswer>> AgentHost::launch(
    std::shared_ptr<run::Run> run, run::TurnSpec spec, std::optional<std::string> api_key)
{
    auto name = std::string(harness_display_name(spec.harness));
    FoundProgram program = co_await find_program(spec.harness);
    // A stop during discovery is not an error: the run stays registered and its end can be read as
    // an event.
    if (run->stop_requested()) {
        run->end_unstarted();
        co_return StartAnswer { spec.run_id, false };
    }
    if (program.problem || !program.executable)
        co_return agent_fail(
            AgentErrorKind::Unavailable, program.problem.value_or(discover::install_problem(spec.harness)));

    auto first = random_id();
    auto second = random_id();
    // Reports the error of whichever id failed, the first one if both did.
    if (!first || !second)
        co_return std::unexpected((first ? second : first).error());
    std::string bearer = *first + *second;
    std::optional<std::string> endpoint;
    if (!spec.endpoint_base.empty())
        endpoint = spec.endpoint_base + "/" + spec.run_id;

    // A program with no entry and one with an empty entry are refused alike.
    auto setup = m_settings->programs.find(spec.harness);
    if (setup == m_settings->programs.end() || !setup->second)
        co_return agent_fail(AgentErrorKind::Unavailable, name + " turns cannot be started by this build yet.");
    auto host_environment = process::entries_or_host(m_settings->environment);
    LaunchContext context { spec, api_key, program, bearer, endpoint, run->config_path(), run->codex_home(),
        host_environment };
    auto prepared = co_await setup->second->prepare(context);
    if (!prepared)
        co_return std::unexpected(prepared.error());
    auto plan = std::move(*prepared);

    // Every failure from here on takes the files it wrote away again.
    std::vector<std::filesystem::path> written;
    auto remove_written = [&written] {
        std::error_code ignored;
        for (const auto& path : written)
            std::filesystem::remove(path, ignored);
    };
    for (const auto& file : plan.files) {
        // Noted before the write, so that a file left half written is removed too.
        written.push_back(file.path);
        auto stored = ampora::fs::write_private(file.path, file.bytes);
        if (!stored) {
            remove_written();
            co_return agent_fail(AgentErrorKind::Io, system_text(stored.error().os_code));
        }
    }
    // Set before the program is spawned: a stop may need the interrupt line, and the exit watcher
    // calls the after-exit step, as soon as there is a process.
    run->set_interrupt_line(plan.interrupt_line);
    run->set_describer(plan.describe);
    run->set_error_explainer(plan.explain_error);
    run->set_after_exit(std::move(plan.after_exit));

    ampora::process::StreamLaunch command;
    command.program = *program.executable;
    command.arguments = std::move(plan.arguments);
    command.environment = plan.environment;
    command.working_folder = spec.working_folder;
    command.handed = std::move(plan.handed);
    // Nothing a turn starts outlives it: background commands in groups of their own included.
    command.descendants = ampora::process::Descendants::EndWithProgram;
    auto child = ampora::process::spawn_streaming(std::move(command));
    if (!child) {
        remove_written();
        co_return agent_fail(
            AgentErrorKind::Unavailable, name + " could not be started: " + system_text(child.error().os_code) + ".");
    }

    // The group comes first. From here on stop can signal it; a stop that came earlier found no
    // group and is picked up by the check below.
    run->set_process_group(child->group);
    run->set_input(std::move(child->input));
    run->set_bearer(bearer);
    std::vector<std::string> secrets = plan.secrets;
    if (api_key)
        secrets.push_back(*api_key);
    // Must be in place before watch_output, or the first lines would be recorded unredacted.
    // holds_credentials is asked before the redactor is moved away, and the error tail is kept
    // only if it holds none.
    process::CredentialRedactor redactor(plan.environment, secrets, { bearer });
    bool keep_error_tail = !redactor.holds_credentials();
    run->set_redactor(std::move(redactor));
    run->watch_output(std::move(child->output), std::move(child->error), std::move(plan.reader), keep_error_tail);
    run->watch_exit(child->pid, std::move(child->pidfd));
    run->watch_limits();

    if (run->stop_requested()) {
        // An earlier stop may have revoked before set_bearer ran, so the token has to be withdrawn
        // again here.
        run->revoke();
        run->end_group_soon();
        co_return StartAnswer { spec.run_id, false };
    }
    // The program is already running, so a failed write does not fail the start. It stops the run,
    // and the caller learns of it from the run's end.
    if (!co_await run->write_opening(std::move(plan.opening_lines), m_settings->opening_lines_limit))
        run->stop("exited");
    co_return StartAnswer { spec.run_id, false };
}

}

// The fixed-folder program lookup and the "--version" probe.
#include "agent/project/chat/provider.h"

#include "agent/programs/child_env.h"
#include "platform/paths/folders.h"
#include "platform/process/child_wait.h"

#include <sys/wait.h>

namespace quillon_lib::chat {

namespace fs = std::filesystem;

ProgramFolders ProgramFolders::from_host()
{
    ProgramFolders folders;
    if (auto home = ampora::paths::home_folder())
        folders.home = *home;
    return folders;
}

fs::path executable(Provider provider, const ProgramFolders& folders)
{
    fs::path name(program_name(provider));
    std::vector<fs::path> candidates;
    if (folders.home)
        candidates.push_back(*folders.home / ".local/bin" / name);
    for (const auto& folder : folders.fixed)
        candidates.push_back(folder / name);
    for (const auto& candidate : candidates) {
        // The overload with an error code does not throw, so a missing or unreadable candidate
        // just moves the search to the next one.
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return name;
}

std::optional<fs::path> resolved_program(const pellam_agent::process::Command& command)
{
    const auto& program = command.program();
    // A path with a folder part is returned without checking that it exists; only a bare name can
    // end in nothing.
    if (program.has_parent_path())
        return program;
    return ampora::process::find_program(program.native(), command.env("PATH").value_or(""));
}

boost::asio::awaitable<bool> cli_available(Provider provider, ProbeSettings settings)
{
    pellam_agent::process::Command command(executable(provider, settings.folders), { "--version" });
    auto host = settings.environment.empty() ? pellam_agent::process::host_environment() : settings.environment;
    // Has to come before the lookup, which reads PATH from the command's own environment.
    pellam_agent::process::configure_text_cli(command, harness(provider), host);
    auto program = resolved_program(command);
    if (!program)
        co_return false;
    auto launch = command.launch();
    // Starts the very file that was looked up, so the name is not resolved a second time.
    launch.program = *program;
    auto run = co_await ampora::process::run_limited(launch, settings.limit);
    // WEXITSTATUS has a meaning only after WIFEXITED holds, hence the order. A failed run, a
    // missing status or death by signal all count as unavailable.
    co_return run && run->status&& WIFEXITED(*run->status) && WEXITSTATUS(*run->status) == 0;
}

}

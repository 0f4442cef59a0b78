// Git asked with the person's own configuration files and nothing else of ours.
#include "agent/permissions/policy/git_hooks_folder.h"

#include "agent/permissions/policy/place.h"
#include "platform/process/capped_run.h"
#include "platform/text/text_fold.h"

#include <cstdlib>
#include <sys/wait.h>

namespace pellam_agent::policy {

// Runs "git rev-parse" in the folder and accepts only one clean absolute line from a normal exit
// with status 0; anything else gives none.
std::optional<std::filesystem::path> git_hooks_folder(const std::filesystem::path& folder)
{
    const char* search = std::getenv("PATH");
    auto git = ampora::process::find_program("git", search && *search ? search : "/usr/bin:/bin");
    if (!git)
        return std::nullopt;
    ampora::process::CappedRun run;
    run.launch.program = *git;
    run.launch.arguments = { "-C", folder.native(), "rev-parse", "--path-format=absolute", "--git-path", "hooks" };
    // Only these variables are passed on, so a GIT_DIR in this process cannot point Git at another
    // repository.
    run.launch.environment = ampora::process::environment_subset(
        { "HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CONFIG_NOSYSTEM" });
    run.launch.environment.push_back("LC_ALL=C");
    run.output_limit = 64 * 1024;
    run.time_limit = std::chrono::seconds(1);
    auto ran = ampora::process::run_capped(std::move(run));
    if (!ran || ran->end != ampora::process::CappedOutput::End::Finished || !WIFEXITED(ran->status)
        || WEXITSTATUS(ran->status) != 0)
        return std::nullopt;
    std::string_view line = ampora::text::trim_white_space(ran->output);
    // A line break inside the trimmed output means more than one line or an odd path, and neither
    // can be used as one folder.
    if (line.empty() || line.front() != '/' || line.find('\n') != std::string_view::npos)
        return std::nullopt;
    // Settled so that guarded() can compare it part by part with other paths.
    return lexically_settled(std::filesystem::path(line));
}

}

// Finding and running the companion executable under a time and output bound.
#include "energy/sources/companion.h"

#include "platform/process/capped_run.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

// The installed companion's folder relative to the installed program's; the install rules define it from the
// prefix's bin and libexec folders.
#ifndef AMPORA_COMPANION_FROM_PROGRAM
#define AMPORA_COMPANION_FROM_PROGRAM "../libexec/ampora"
#endif

namespace quillon_lib::energy_snapshot {

namespace {

struct CompanionSetting {
    std::mutex lock;
    std::optional<ampora::Result<std::filesystem::path>> path;
};

CompanionSetting& companion_setting()
{
    static CompanionSetting setting;
    return setting;
}

ampora::Result<std::filesystem::path> find_companion()
{
    if (const char* named = std::getenv("AMPORA_ENERGY_PROVIDER"); named && *named)
        return std::filesystem::path(named);
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ampora::fail(error.message());
    return companion_of(self);
}

bool companion_runnable(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}

std::filesystem::path companion_of(const std::filesystem::path& program)
{
    std::filesystem::path beside = program.parent_path() / "energy-provider";
    if (companion_runnable(beside))
        return beside;
    std::filesystem::path installed
        = (program.parent_path() / AMPORA_COMPANION_FROM_PROGRAM / "energy-provider").lexically_normal();
    return companion_runnable(installed) ? installed : beside;
}

ampora::Result<std::filesystem::path> companion_path()
{
    CompanionSetting& setting = companion_setting();
    std::lock_guard held(setting.lock);
    if (!setting.path)
        setting.path = find_companion();
    return *setting.path;
}

const std::vector<std::string>& companion_environment()
{
    static const std::vector<std::string> environment = [] {
        std::vector<std::string> made;
        // The service's address for tests, and the two bounds of a day run, which the companion lets only shorten.
        for (const char* name :
            { "AMPORA_ENTSOE_API_BASE", "AMPORA_ENTSOE_REQUEST_SECONDS", "AMPORA_ENTSOE_RUN_SECONDS" }) {
            if (const char* value = std::getenv(name); value && *value)
                made.push_back(std::string(name) + "=" + value);
        }
        return made;
    }();
    return environment;
}

std::chrono::milliseconds companion_time_limit()
{
    static const std::chrono::milliseconds limit = [] {
        const char* text = std::getenv("AMPORA_ENERGY_PROVIDER_SECONDS");
        unsigned seconds = 0;
        std::string_view view = text ? text : "";
        auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), seconds);
        if (view.empty() || error != std::errc() || end != view.data() + view.size() || seconds == 0)
            return std::chrono::milliseconds(std::chrono::seconds(360));
        return std::chrono::milliseconds(std::chrono::seconds(seconds));
    }();
    return limit;
}

bool CompanionAnswer::exited_cleanly() const
{
    return end == End::Finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ampora::Result<CompanionAnswer> run_companion(CompanionRun run)
{
    std::filesystem::path program = TRY(companion_path());
    ampora::process::CappedRun capped;
    capped.launch.program = std::move(program);
    capped.launch.arguments = std::move(run.arguments);
    capped.launch.environment = companion_environment();
    std::error_code error;
    capped.launch.working_folder = std::filesystem::temp_directory_path(error);
    if (error)
        capped.launch.working_folder = "/tmp";
    capped.launch.standard_error = ampora::process::Output::Discard;
    capped.launch.address_space_limit = companion_address_space_limit;
    capped.input = std::move(run.input);
    capped.output_limit = run.limits.output;
    capped.time_limit = run.limits.time;
    auto ran = TRY(ampora::process::run_capped(std::move(capped)));
    using End = ampora::process::CappedOutput::End;
    CompanionAnswer answer;
    answer.status = ran.status;
    answer.output = std::move(ran.output);
    switch (ran.end) {
    case End::Finished:
        answer.end = CompanionAnswer::End::Finished;
        break;
    case End::InputNotWritten:
        answer.end = CompanionAnswer::End::InputNotWritten;
        break;
    case End::OverLimit:
        answer.end = CompanionAnswer::End::OverLimit;
        break;
    case End::TimedOut:
        answer.end = CompanionAnswer::End::TimedOut;
        break;
    case End::WaitFailed:
        answer.end = CompanionAnswer::End::WaitFailed;
        break;
    }
    return answer;
}

namespace testing {

std::filesystem::path replace_companion_path(std::filesystem::path path)
{
    CompanionSetting& setting = companion_setting();
    std::lock_guard held(setting.lock);
    std::filesystem::path previous = setting.path && *setting.path ? **setting.path : std::filesystem::path();
    setting.path = std::move(path);
    return previous;
}

}

}

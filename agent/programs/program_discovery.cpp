// Program discovery: the standard folders, the login shell's answer and the version run.
#include "agent/programs/program_discovery.h"

#include "agent/programs/child_env.h"
#include "agent/programs/codex_admin_settings.h"
#include "agent/programs/login_shell.h"
#include "agent/programs/version_gate.h"
#include "platform/process/child_wait.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellam_agent::discover {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> account_shell_of_this_user()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return std::nullopt;
    std::string shell = found->pw_shell;
    if (shell.empty())
        return std::nullopt;
    return shell;
}

std::optional<fs::path> home_of(const Settings& settings)
{
    auto home = process::env_value(settings.environment, "HOME");
    if (!home || home->empty())
        return std::nullopt;
    return fs::path(*home);
}

std::vector<std::string> path_pieces(std::string_view path)
{
    std::vector<std::string> pieces;
    while (true) {
        size_t colon = path.find(':');
        if (std::string_view piece = path.substr(0, colon); !piece.empty())
            pieces.emplace_back(piece);
        if (colon == std::string_view::npos)
            return pieces;
        path.remove_prefix(colon + 1);
    }
}

std::string joined_path(const std::vector<std::string>& pieces)
{
    std::string joined;
    for (auto& piece : pieces) {
        if (!joined.empty())
            joined += ':';
        joined += piece;
    }
    return joined;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}

Settings Settings::from_host()
{
    Settings settings;
    settings.environment = process::host_environment();
    settings.account_shell = account_shell_of_this_user();
    settings.codex_admin_problem = [environment = settings.environment] {
        return codex::admin_settings_problem(codex::admin_settings_paths(environment));
    };
    return settings;
}

bool is_executable(const fs::path& path)
{
    if (path.native().find('\0') != std::string::npos)
        return false;
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::vector<fs::path> standard_dirs(const Settings& settings, const std::optional<fs::path>& home)
{
    std::vector<fs::path> folders;
    if (home) {
        for (auto& below : settings.home_dirs)
            folders.push_back(*home / below);
    }
    folders.insert(folders.end(), settings.fixed_dirs.begin(), settings.fixed_dirs.end());
    return folders;
}

std::string fallback_path_env(const Settings& settings, const std::optional<fs::path>& home)
{
    auto own = process::env_value(settings.environment, "PATH");
    std::vector<std::string> pieces;
    if (own && ampora::utf8::valid(*own))
        pieces = path_pieces(*own);
    auto add = [&pieces](std::string folder) {
        if (std::find(pieces.begin(), pieces.end(), folder) == pieces.end())
            pieces.push_back(std::move(folder));
    };
    for (auto& folder : standard_dirs(settings, home))
        add(ampora::utf8::lossy(folder.native()));
    for (auto& folder : settings.system_dirs)
        add(folder);
    return joined_path(pieces);
}

boost::asio::awaitable<std::expected<std::string, std::string>> read_version(
    const Settings& settings, Harness program, const fs::path& executable, const std::string& path_env)
{
    process::Command command(executable, { "--version" });
    command.apply_env(process::child_env(program, path_env, settings.environment));
    auto launch = command.launch(ampora::process::Output::Collect, ampora::process::Output::Collect);
    auto ran = co_await ampora::process::run_limited(launch, settings.version_limit);
    if (!ran)
        co_return std::unexpected("it could not be started (" + ran.error().message + ")");
    if (!ran->status)
        co_return std::unexpected(std::string("it did not answer within ten seconds"));
    std::string output = ampora::utf8::lossy(ran->output);
    std::string_view rest = output;
    std::optional<std::string_view> line;
    while (!rest.empty() && !line) {
        size_t end = rest.find('\n');
        std::string_view trimmed = ampora::text::trim_white_space(rest.substr(0, end));
        if (!trimmed.empty())
            line = trimmed;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!line || exit_code_of(*ran->status) != 0)
        co_return std::unexpected(
            "it did not say its version (exit status " + std::to_string(exit_code_of(*ran->status)) + ")");
    co_return std::string(*line);
}

std::string install_problem(Harness program)
{
    return "Install " + std::string(harness_display_name(program))
        + " on this device. Then check the connection again.";
}

boost::asio::awaitable<Discovery> discover(const Settings& settings, Harness program)
{
    Discovery found;
    found.harness = program;
    auto home = home_of(settings);
    ShellAnswer shell = co_await ask_login_shell(settings, program);
    found.path_env = shell.path_env ? *shell.path_env : fallback_path_env(settings, home);

    // A program installed in a standard folder wins over whatever the shell's PATH finds first.
    for (auto& folder : standard_dirs(settings, home)) {
        if (fs::path candidate = folder / harness_json(program); is_executable(candidate)) {
            found.path = candidate;
            break;
        }
    }
    if (!found.path)
        found.path = shell.path;
    if (!found.path) {
        found.problem = install_problem(program);
        co_return found;
    }

    std::string folder = ampora::utf8::lossy(found.path->parent_path().native());
    if (auto pieces = path_pieces(found.path_env); std::find(pieces.begin(), pieces.end(), folder) == pieces.end())
        found.path_env = folder + ":" + found.path_env;

    auto version = co_await read_version(settings, program, *found.path, found.path_env);
    if (!version) {
        found.problem = std::string(harness_display_name(program)) + " at " + found.path->string()
            + " could not be used: " + version.error() + ".";
        co_return found;
    }
    found.version = *version;
    found.problem = too_old(program, *version, settings.codex_admin_problem);
    co_return found;
}

}

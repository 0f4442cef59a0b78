// The login-shell probe of program discovery.
#include "agent/programs/login_shell.h"

#include "agent/programs/program_discovery.h"
#include "platform/process/child_wait.h"
#include "platform/text/text_fold.h"
#include "platform/text/utf8.h"

namespace pellam_agent::discover {

namespace {

constexpr std::string_view cli_marker = "__PELLAM_CLI__";
constexpr std::string_view path_marker = "__PELLAM_PATH__";

}

std::string login_shell(const Settings& settings)
{
    auto shell = process::env_value(settings.environment, "SHELL");
    if (shell && ampora::utf8::valid(*shell) && shell->starts_with('/'))
        return *shell;
    if (settings.account_shell && settings.account_shell->starts_with('/'))
        return *settings.account_shell;
    return settings.last_resort_shell;
}

std::string login_shell_script(Harness program)
{
    // The leading line end makes the first marker start a line even after start-up files that
    // printed text without one. The "\n" pairs are for the shell's printf to turn into line ends.
    return "printf '\\n" + std::string(cli_marker) + "%s\\n' \"$(command -v " + std::string(harness_json(program))
        + " 2>/dev/null)\"; printf '" + std::string(path_marker) + "%s\\n' \"$PATH\"";
}

ShellAnswer read_shell_answer(std::string_view printed)
{
    std::string text = ampora::utf8::lossy(printed);
    std::string_view rest = text;
    ShellAnswer answer;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with(cli_marker)) {
            std::string_view found = ampora::text::trim_white_space(line.substr(cli_marker.size()));
            // An alias or a shell function is no program that can be started.
            if (found.starts_with('/') && is_executable(std::filesystem::path(found)))
                answer.path = std::filesystem::path(found);
        } else if (line.starts_with(path_marker)) {
            std::string_view found = ampora::text::trim_white_space(line.substr(path_marker.size()));
            if (!found.empty())
                answer.path_env = std::string(found);
        }
    }
    return answer;
}

boost::asio::awaitable<ShellAnswer> ask_login_shell(const Settings& settings, Harness program)
{
    ampora::process::Launch launch;
    launch.program = login_shell(settings);
    launch.arguments = { "-lic", login_shell_script(program) };
    for (auto& [name, value] : settings.environment)
        launch.environment.push_back(name + "=" + value);
    launch.standard_output = ampora::process::Output::Collect;
    // Start-up files that wait for something would hold the probe forever; the limit ends them.
    auto ran = co_await ampora::process::run_limited(launch, settings.shell_limit);
    if (!ran || !ran->status)
        co_return ShellAnswer {};
    co_return read_shell_answer(ran->output);
}

}

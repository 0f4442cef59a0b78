// Asking the person's login shell where an agent program is and which PATH it would use.
#pragma once

#include "agent/programs/harness.h"
#include "agent/programs/program_discovery_settings.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellam_agent::discover {

struct ShellAnswer {
    // An executable the shell's `command -v` named.
    std::optional<std::filesystem::path> path;
    std::optional<std::string> path_env;
};

// SHELL when it is an absolute path, else the account's shell, else the last resort.
[[nodiscard]] std::string login_shell(const Settings& settings);

// The script the shell runs: a blank line, then the two marker lines.
[[nodiscard]] std::string login_shell_script(Harness program);

// The answer in what the shell printed; the last marker line of each kind wins.
[[nodiscard]] ShellAnswer read_shell_answer(std::string_view printed);

// Runs the login shell for at most the settings' limit; no answer when it cannot start or is late.
[[nodiscard]] boost::asio::awaitable<ShellAnswer> ask_login_shell(const Settings& settings, Harness program);

}

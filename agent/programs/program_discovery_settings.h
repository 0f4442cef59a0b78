// What program discovery reads from the host: its environment, the folders it searches and its
// time limits; tests replace them.
#pragma once

#include "agent/programs/child_command.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent::discover {

struct Settings {
    // The host's own environment (HOME, SHELL, PATH and what children keep).
    process::EnvList environment;
    // The account's shell from the user database, for when SHELL names none.
    std::optional<std::string> account_shell;
    std::string last_resort_shell = "/bin/sh";
    // Folders below the home folder where the programs' own installers put them.
    std::vector<std::filesystem::path> home_dirs
        = { ".local/bin", ".claude/local", ".npm-global/bin", ".volta/bin", ".bun/bin" };
    // Searched with or without a home folder.
    std::vector<std::filesystem::path> fixed_dirs = { "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin" };
    // Added last to a PATH made without the login shell.
    std::vector<std::string> system_dirs = { "/usr/bin", "/bin", "/usr/sbin", "/sbin" };
    std::chrono::milliseconds shell_limit { 3000 };
    std::chrono::milliseconds version_limit { 10'000 };
    // The sentence that keeps a Codex of the right version from being driven, or nothing.
    std::function<std::optional<std::string>()> codex_admin_problem;

    // This process's environment and account, the real folders and the real device settings.
    static Settings from_host();
};

}

// Finding Claude Code or Codex on this device: where it is, the PATH its children need, and
// whether its version is one the host can drive.
#pragma once

#include "agent/programs/harness.h"
#include "agent/programs/program_discovery_settings.h"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent::discover {

struct Discovery {
    // The PATH children of this program get.
    std::string path_env;
    std::optional<std::filesystem::path> path;
    // The first non-blank line the program printed for "--version", trimmed.
    std::optional<std::string> version;
    // Why the program cannot be used, for the person.
    std::optional<std::string> problem;
    Harness harness = Harness::Claude;

    bool installed() const { return path.has_value(); }
    bool usable() const { return path.has_value() && !problem.has_value(); }
};

// A regular file, links followed, with at least one execute bit.
[[nodiscard]] bool is_executable(const std::filesystem::path& path);

// The install folders searched in order: those below the home folder when there is one, then the
// fixed ones.
[[nodiscard]] std::vector<std::filesystem::path> standard_dirs(
    const Settings& settings, const std::optional<std::filesystem::path>& home);

// The PATH to use when the login shell gave none: the host's own, the standard folders and the
// system folders, each once.
[[nodiscard]] std::string fallback_path_env(const Settings& settings, const std::optional<std::filesystem::path>& home);

// The version line of `executable`, or the detail of why there is none.
[[nodiscard]] boost::asio::awaitable<std::expected<std::string, std::string>> read_version(
    const Settings& settings, Harness program, const std::filesystem::path& executable, const std::string& path_env);

// What the person reads when the program is on none of the searched folders.
[[nodiscard]] std::string install_problem(Harness program);

// One probe, never cached; every reason the program cannot be used ends up in the result.
[[nodiscard]] boost::asio::awaitable<Discovery> discover(const Settings& settings, Harness program);

}

// Which local agent program answers a one-shot chat or an availability probe, and where it lives.
#pragma once

#include "agent/programs/child_command.h"
#include "agent/programs/harness.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon_lib::chat {

// Numbered as the agent host's programs, and handed on as that number.
enum class Provider : uint8_t { Claude = 0, Codex = 1 };

[[nodiscard]] constexpr pellam_agent::Harness harness(Provider provider)
{
    return static_cast<pellam_agent::Harness>(provider);
}
// "claude" or "codex": the JSON form and the program's file name.
[[nodiscard]] constexpr std::string_view program_name(Provider provider)
{
    return pellam_agent::harness_json(harness(provider));
}

// The folders looked in, in order, before the bare name is left to the child's PATH.
struct ProgramFolders {
    // The user's home folder (HOME, else the user database); without one ".local/bin" is skipped.
    std::optional<std::filesystem::path> home;
    std::vector<std::filesystem::path> fixed = { "/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin" };

    static ProgramFolders from_host();
};

// The first regular file (links followed) named after the program in "<home>/.local/bin", then the
// fixed folders; else the bare name. Never fails.
[[nodiscard]] std::filesystem::path executable(Provider provider, const ProgramFolders& folders);

// The file a command of `command`'s program starts: a bare name is looked up on the PATH of the
// command's own environment, as the child would; nothing when it is found nowhere.
[[nodiscard]] std::optional<std::filesystem::path> resolved_program(const pellam_agent::process::Command& command);

struct ProbeSettings {
    ProgramFolders folders = ProgramFolders::from_host();
    // The host's environment the probe's cleared one is made from; empty takes the process's own.
    pellam_agent::process::EnvList environment;
    std::chrono::milliseconds limit { 8000 };
};

// Whether the program answers "--version" with success within the limit. The probe gets the
// environment of a one-shot agent child, never the whole of ours, and null standard streams.
[[nodiscard]] boost::asio::awaitable<bool> cli_available(Provider provider, ProbeSettings settings);

}

// The companion executable `energy-provider`: where it is, and one bounded run of it in a mode.
#pragma once

#include "platform/error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon_lib::energy_snapshot {

// AMPORA_ENERGY_PROVIDER as the program started, else the running executable's companion_of; an error
// names why the executable's own path is unknown. Read once.
[[nodiscard]] ampora::Result<std::filesystem::path> companion_path();

// The companion of the program at `program`: `energy-provider` beside it (a build tree, an unpacked update
// package), else the one an install put under the prefix's libexec/ampora; the place beside it when neither
// is there, so that the failure to start it names where it was looked for first.
[[nodiscard]] std::filesystem::path companion_of(const std::filesystem::path& program);

// The companion runs under this address-space limit in every mode: an answer that would make it grow
// without bound fails inside it instead of taking the machine's memory. AddressSanitizer maps terabytes
// of shadow address space as a process starts, so the sanitizer tree's companion runs without one.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::optional<uint64_t> companion_address_space_limit;
#else
inline constexpr std::optional<uint64_t> companion_address_space_limit = uint64_t { 1 } << 30;
#endif

struct CompanionLimits {
    std::chrono::milliseconds time = std::chrono::seconds(360);
    size_t output = 64 * 1024 * 1024;
};

// What the companion's environment holds: AMPORA_ENTSOE_API_BASE as the program started, when set,
// so a test's stand-in service reaches it. Read once.
[[nodiscard]] const std::vector<std::string>& companion_environment();

// The default bound of one run, AMPORA_ENERGY_PROVIDER_SECONDS as the program started when set.
[[nodiscard]] std::chrono::milliseconds companion_time_limit();

struct CompanionRun {
    std::vector<std::string> arguments;
    // Written while the answer is read; without it the companion reads the null device.
    std::optional<std::string> input;
    CompanionLimits limits;
};

struct CompanionAnswer {
    enum class End { Finished, InputNotWritten, OverLimit, TimedOut, WaitFailed };
    End end = End::Finished;
    // The wait status when Finished or InputNotWritten.
    int status = 0;
    std::string output;

    [[nodiscard]] bool exited_cleanly() const;
};

// Runs the companion with only the companion environment in the system's temporary folder, standard error
// to the null device. Fails with the system's words when it cannot be found or started.
[[nodiscard]] ampora::Result<CompanionAnswer> run_companion(CompanionRun run);

namespace testing {
// Puts another companion in place for the process and answers the one it replaces.
std::filesystem::path replace_companion_path(std::filesystem::path path);
}

}

// One run of the companion: the mode its arguments name, over the streams and settings it is given.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ampora::companion {

// The variable the program hands the person's ENTSO-E key in.
inline constexpr std::string_view entsoe_key_variable = "ENTSOE_API_KEY";

// The process as a run sees it; tests hand in their own.
struct Process {
    // Standard input, read by the market-board mode and watched by the day mode.
    int input_fd = 0;
    std::function<void(std::string_view)> write_output;
    std::function<void(std::string_view)> write_error;
    std::function<std::optional<std::string>(std::string_view name)> environment;
    std::function<std::chrono::system_clock::time_point()> now;

    static Process current();
};

// The exit status: 0 done, 1 unusable input, 2 bad arguments.
[[nodiscard]] int run(std::span<const std::string_view> arguments, const Process& process);

}

// The energy-provider companion's entry: takes its key out of the environment block other processes
// can read, then hands the command line and the process's streams to the run.
#include "companion/run.h"
#include "platform/process/initial_environment.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    auto is_key = [](std::string_view name) { return name == ampora::companion::entsoe_key_variable; };
    // A failed wipe leaves the block as the kernel started it; the day is still worth answering.
    if (auto wiped = ampora::process::wipe_secrets_from_initial_environment(is_key); !wiped)
        std::fprintf(
            stderr, "could not clear the key from the start-up environment: %s\n", wiped.error().message.c_str());
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return ampora::companion::run(arguments, ampora::companion::Process::current());
}

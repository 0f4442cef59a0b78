// Children that talk over pipes for as long as they run: piped standard streams, a working
// folder, their own process group, descriptors handed over onto fixed numbers, and an exit
// wait on a process descriptor that holds no thread.
#pragma once

#include "platform/error.h"
#include "platform/fs/unique_fd.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ampora::process {

// A descriptor the child finds open under `number`; every other descriptor of ours stays shut.
struct HandedDescriptor {
    fs::UniqueFd descriptor;
    int number = -1;
};

// Whether the processes a program starts may outlive it.
enum class Descendants { Outlive, EndWithProgram };

struct StreamLaunch {
    std::filesystem::path program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    // "NAME=value" lines; nothing else reaches the child.
    std::vector<std::string> environment;
    std::filesystem::path working_folder;
    std::vector<HandedDescriptor> handed;
    // EndWithProgram starts the program under a keeper (platform/process/descendant_keeper.h).
    Descendants descendants = Descendants::Outlive;
};

// A started child: the process id to wait for, the process group to signal, and our ends of its
// three pipes, each non-blocking and closed on exec. Without a keeper both are the program's.
struct StreamChild {
    pid_t pid = -1;
    pid_t group = -1;
    fs::UniqueFd input;
    fs::UniqueFd output;
    fs::UniqueFd error;
    fs::UniqueFd pidfd;
};

[[nodiscard]] Result<StreamChild> spawn_streaming(StreamLaunch launch);

// Waits until the child exits and reaps it; its wait status, or nothing when the wait failed.
[[nodiscard]] boost::asio::awaitable<std::optional<int>> wait_exit(pid_t pid, fs::UniqueFd pidfd);

// Sends a signal to a process group; groups 0 and 1 are never signalled.
void signal_group(pid_t group, int signal);

}

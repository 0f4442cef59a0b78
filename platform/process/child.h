// Child processes started with posix_spawn: their own process group, an environment given in full
// by the caller (never inherited by accident), standard input from /dev/null, and standard output
// and error discarded or collected.
#pragma once

#include "platform/error.h"
#include "platform/fs/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ampora::process {

enum class Output { Discard, Collect };
// Standard input: the null device, or a pipe the caller writes (Child::take_input).
enum class Input { Null, Pipe };

// A descriptor of ours that the child gets under a fixed number. Ours stays close-on-exec, so no
// other child started meanwhile inherits it; the copy made for this child under `number` does not.
struct Inherited {
    int descriptor = -1;
    int number = -1;
};

struct Launch {
    std::filesystem::path program;
    // The arguments after the program's own name.
    std::vector<std::string> arguments;
    // "NAME=value" lines; nothing else reaches the child.
    std::vector<std::string> environment;
    Output standard_output = Output::Discard;
    Output standard_error = Output::Discard;
    Input standard_input = Input::Null;
    // The child's working folder; empty keeps ours.
    std::filesystem::path working_folder;
    // Numbers above 2, each used once; the caller keeps the descriptors open until spawn returns.
    std::vector<Inherited> inherited;
    // The most address space the child may map (RLIMIT_AS), in bytes; none leaves it as ours.
    std::optional<uint64_t> address_space_limit;
};

class Child {
public:
    Child(pid_t pid, fs::UniqueFd output, fs::UniqueFd error, fs::UniqueFd input = {});
    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    ~Child();

    pid_t pid() const { return m_pid; }

    // Waits until the child exits, or until `limit` has passed; the wait status, or nothing
    // while the child still runs. Collected output is read meanwhile.
    [[nodiscard]] std::optional<int> wait_for(std::chrono::milliseconds limit);
    // What the child wrote to its collected outputs (the first 64 KiB of each).
    const std::string& output() const { return m_output_text; }
    const std::string& error_output() const { return m_error_text; }
    // Sends a signal to the child's whole process group.
    void signal_group(int signal) const;
    // Reads what the child has written to its collected outputs so far, without waiting.
    void drain();
    // The write end of the child's standard input (Input::Pipe), or the read end of its collected
    // standard output, for callers that move the bytes themselves; both are non-blocking.
    fs::UniqueFd take_input() { return std::move(m_input); }
    fs::UniqueFd take_output() { return std::move(m_output); }
    // The read end of its collected standard error, likewise.
    fs::UniqueFd take_error() { return std::move(m_error); }
    // Blocks until the child has ended (a wait interrupted by a signal is repeated) and answers
    // its wait status.
    [[nodiscard]] Result<int> wait();

private:
    pid_t m_pid = -1;
    fs::UniqueFd m_output;
    fs::UniqueFd m_error;
    fs::UniqueFd m_input;
    std::string m_output_text;
    std::string m_error_text;
    bool m_exited = false;
};

[[nodiscard]] Result<Child> spawn(const Launch& launch);

// The first executable file named `name` in the folders of a PATH-style list.
[[nodiscard]] std::optional<std::filesystem::path> find_program(std::string_view name, std::string_view search_path);

// "NAME=value" for each of the named variables the program's environment holds.
[[nodiscard]] std::vector<std::string> environment_subset(const std::vector<std::string_view>& names);

// "exit status 3" or "signal 9".
[[nodiscard]] std::string describe_status(int status);

}

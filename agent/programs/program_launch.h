// The per-program seam of a turn's launch: given the found program and the run's values, a
// program adapter gives the arguments, environment, private files, handed descriptors, opening
// and interrupt lines, the output reader and the step descriptions of its program.
#pragma once

#include "agent/programs/child_command.h"
#include "agent/programs/program_reader.h"
#include "agent/programs/turn_spec.h"
#include "platform/error.h"
#include "platform/process/stream_child.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pellam_agent {

// What program discovery found for a harness.
struct FoundProgram {
    std::optional<std::filesystem::path> executable;
    // The PATH its children get.
    std::string search_path;
    // Set when the program cannot be used; always set without an executable.
    std::optional<std::string> problem;
};

struct LaunchContext {
    const run::TurnSpec& spec;
    const std::optional<std::string>& api_key;
    const FoundProgram& program;
    // 64 lower-case hexadecimal digits; never on a command line.
    const std::string& bearer_token;
    // "<base>/<run id>" when the turn has a tool endpoint.
    const std::optional<std::string>& endpoint_url;
    // "<data>/agent/mcp/<run id>.json" and "<data>/agent/codex-home".
    const std::filesystem::path& config_path;
    const std::filesystem::path& codex_home;
    // The host's environment the child's is filtered from, resolved once by the launch so every
    // program starts from the same one.
    const process::EnvList& host_environment;
};

struct PrivateFile {
    std::filesystem::path path;
    std::string bytes;
};

struct ProgramPlan {
    std::vector<std::string> arguments;
    // The child's whole environment, "NAME=value".
    std::vector<std::string> environment;
    // Written owner-only and flushed before the start; removed when the launch fails later.
    std::vector<PrivateFile> files;
    std::vector<ampora::process::HandedDescriptor> handed;
    std::vector<std::string> opening_lines;
    std::optional<std::string> interrupt_line;
    std::unique_ptr<run::Reader> reader;
    run::Describer describe;
    // Secrets the redactor keeps besides the environment's credential variables.
    std::vector<std::string> secrets;
    // Turns a line of the program's standard error that reports a known failure into the sentence
    // the person sees; seen even when the rest of standard error is not kept.
    std::function<std::optional<std::string>(std::string_view)> explain_error;
    // Run once the program has ended, before the turn's end is told.
    std::function<void()> after_exit;
};

class ProgramSetup {
public:
    virtual ~ProgramSetup() = default;
    // Fails with the host's error (Unavailable, Io, ...) that ends the launch.
    virtual boost::asio::awaitable<ampora::Result<ProgramPlan>> prepare(const LaunchContext& context) = 0;
};

}

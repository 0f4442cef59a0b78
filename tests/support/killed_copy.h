// A write killed for real at one of its steps: a copy of the running test binary runs one test of its own that
// installs `kill_at_step` and writes, and is killed by SIGKILL when the write reaches that step.
#pragma once

#include "library/files/io_seam.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ampora::testing {

// Where a write can be killed: part of the temporary written, written but not flushed, flushed but not renamed.
inline const std::vector<std::string> write_steps { "write", "fsync", "rename" };

// The hook that kills this process at `step`; every other call runs normally.
inline quillon_lib::library::files::IoFaultHook kill_at_step(std::string step)
{
    using quillon_lib::library::files::IoFault;
    using quillon_lib::library::files::IoStep;
    // The hook may be copied for each call, so the count lives outside it.
    auto writes = std::make_shared<int>(0);
    return [step = std::move(step), writes](IoStep at, std::string_view name) -> IoFault {
        if (at == IoStep::Write && step == "write" && (*writes)++ == 1)
            ::kill(::getpid(), SIGKILL);
        // The first write takes a little, so the temporary is left part-written.
        if (at == IoStep::Write && step == "write")
            return IoFault::short_write(16);
        if ((at == IoStep::Fsync && name != "." && step == "fsync") || (at == IoStep::Rename && step == "rename"))
            ::kill(::getpid(), SIGKILL);
        return IoFault::none();
    };
}

// Runs `--gtest_filter=<test>` in a copy of this binary with `variables` added; answers its wait status.
inline int run_copy(const std::string& test, const std::vector<std::string>& variables)
{
    std::vector<std::string> owned = variables;
    std::vector<char*> environment;
    for (auto& variable : owned)
        environment.push_back(variable.data());
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    char* arguments[] = { program.data(), filter.data(), nullptr };
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    return status;
}

}

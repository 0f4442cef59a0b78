// Finds a tool the test run's PATH offers, the way a person's shell would: the scripts put the checkout's own
// Node first there when the system's is too old, so tests never name a fixed folder like /usr/bin.
#pragma once

#include "platform/process/child.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace ampora::testing {

inline std::filesystem::path program_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    auto found = process::find_program(name, path ? path : "/usr/bin:/bin");
    if (!found)
        throw std::runtime_error(name + " is not on PATH");
    return *found;
}

}

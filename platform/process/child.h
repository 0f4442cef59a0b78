// Outside programs run as children: posix_spawn into their own process group, a chosen
// environment only, standard input empty, standard output and error captured, awaited without
// holding a thread.
#pragma once

#include "platform/error.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ampora::process {

// The "NAME=value" entries a child starts with.
class Environment {
public:
    // Nothing at all.
    static Environment empty() { return {}; }
    // Only the named variables of this process, where set; everything else (provider keys,
    // SSLKEYLOGFILE, ...) stays behind.
    static Environment filtered(std::initializer_list<std::string_view> keep);

    void set(std::string_view name, std::string_view value);
    const std::vector<std::string>& entries() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
};

struct Options {
    // An absolute path, or a bare name looked up on this process's PATH.
    std::filesystem::path program;
    std::vector<std::string> arguments;
    Environment environment;
    // Output beyond this many bytes per stream is read and dropped, so a chatty child can neither
    // block on a full pipe nor fill memory.
    size_t output_limit = 1024 * 1024;
};

struct Exit {
    // The exit code, or -1 when a signal ended the child.
    int code = -1;
    int signal = 0;
    bool success() const { return code == 0; }
};

struct Outcome {
    Exit exit;
    std::string out;
    std::string err;
};

// Starts the child and waits for it to end. Fails with the system's words when it cannot start.
[[nodiscard]] boost::asio::awaitable<Result<Outcome>> run(Options options);

}

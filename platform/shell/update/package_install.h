// Installing a downloaded update on Linux: unpack its gzip-compressed tar archive into a fresh
// private folder, refusing absolute names, ".." and links, then put it in place of the program's
// own installation folder and start the new program.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ampora::update {

struct InstallTarget {
    // The installation folder, replaced whole by the package's one top-level folder.
    std::filesystem::path folder;
    // The program's file name inside it; the package must hold a program of that name.
    std::string program;
};

struct UnpackLimits {
    uint64_t max_bytes = 2ull * 1024 * 1024 * 1024;
    uint64_t max_entries = 100'000;
};

// The folder that holds the running program.
[[nodiscard]] Result<InstallTarget> running_installation();

// Unpacks into `into`, an existing empty folder that only this process writes to.
[[nodiscard]] Result<void> unpack_tar_gz(
    std::string_view archive, const std::filesystem::path& into, const UnpackLimits& limits);

// Unpacks beside the installation folder and swaps the two in one step; the old installation is
// then removed. On any failure the installation folder is left as it was.
[[nodiscard]] Result<void> install_package(
    std::string_view archive, const InstallTarget& target, const UnpackLimits& limits);

// Replaces this process with the installed program. Returns only when that fails.
[[nodiscard]] Error restart_program(const InstallTarget& target);

}

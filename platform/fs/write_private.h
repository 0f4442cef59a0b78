// Owner-only files written whole and flushed to the device before they are closed.
#pragma once

#include "platform/error.h"

#include <filesystem>
#include <string_view>

namespace ampora::fs {

// Creates (mode 0600) or truncates `path`, writes every byte and flushes the file to storage.
// An existing file keeps its mode; a partly written file stays after a failure.
// Writes every byte to an open file, repeating interrupted and partial writes; a write that
// takes nothing is an error.
[[nodiscard]] Result<void> write_all(int fd, std::string_view bytes);

[[nodiscard]] Result<void> write_private(const std::filesystem::path& path, std::string_view bytes);

}

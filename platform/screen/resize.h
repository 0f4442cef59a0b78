// Shrinking a PNG picture so that its larger side fits a limit, in-process with GdkPixbuf.
#pragma once

#include "platform/error.h"

#include <cstdint>
#include <filesystem>

namespace ampora::screen {

// Reads the PNG at `input` and writes a PNG to `output` (a new file, mode 0600) whose larger side
// is at most `largest_side` pixels, keeping the aspect ratio; a smaller picture is not enlarged.
// Blocking. Every failure is the one sentence "The system could not resize the screenshot.".
[[nodiscard]] Result<void> resize_png(
    const std::filesystem::path& input, const std::filesystem::path& output, uint32_t largest_side);

}

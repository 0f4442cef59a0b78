// Opening an original with the desktop's default application or showing it in the file manager,
// after proving that the indexed path still names the very file that was verified.
#pragma once

#include "library/store/original.h"

#include <filesystem>

namespace quillon_lib::library::original_action {

enum class OriginalAction { Open, Reveal };

// How a verified file is handed to the desktop; tests put a fake in its place.
class OriginalLauncher {
public:
    virtual ~OriginalLauncher() = default;
    [[nodiscard]] virtual ampora::Result<void> open(const std::filesystem::path& file) = 0;
    [[nodiscard]] virtual ampora::Result<void> reveal(const std::filesystem::path& file) = 0;
};

// The checks made while the file is still open: for opening, a document extension, no execute
// bit and no program signature; for both actions, the path must still name the open file (no
// link, same device, inode and birth time). Answers the path to hand over.
[[nodiscard]] ampora::Result<std::filesystem::path> verify(const LocalOriginal& original, OriginalAction action);

}

// Where the other names of a file with several hard links lie: looked for in the project first,
// then in the folders around it on the same disk, within a budget of entries.
#pragma once

#include <filesystem>
#include <vector>

namespace pellam_agent::policy {

struct OtherNames {
    // Every other name found, in the order found: the project's first.
    std::vector<std::filesystem::path> found;
    // Whether every name the file has was found.
    bool complete = false;
};

// The other names of the regular file at `file` (resolved, absolute); `complete` is false when the
// file cannot be looked at or the budget ran out first.
[[nodiscard]] OtherNames other_names(
    const std::filesystem::path& file, const std::filesystem::path& project, size_t entry_budget = 200000);

}

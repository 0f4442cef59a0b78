// Removing chosen entries of one folder without following symbolic links.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace ampora::fs_sweep {

struct Entry {
    std::string name;
    bool is_regular_file = false;
    bool is_folder = false;
    std::chrono::system_clock::time_point modified;
};

// Unlinks each entry of `folder` (files and links themselves, never what a link points to; empty
// folders too) for which `remove` says yes. A folder that cannot be opened is passed over.
void remove_entries(const std::filesystem::path& folder, const std::function<bool(const Entry&)>& remove);

}

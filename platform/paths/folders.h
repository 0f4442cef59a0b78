// Where the program keeps its data on this machine (XDG base directories).
#pragma once

#include "platform/error.h"

#include <filesystem>
#include <string_view>

namespace ampora::paths {

struct Folders {
    // Application data and settings: $XDG_DATA_HOME/<identifier>, canonical, created if missing.
    std::filesystem::path app_data;
    // Cache: $XDG_CACHE_HOME/<identifier>, created if missing.
    std::filesystem::path cache;
};

// Resolves both folders once. Fails when neither the XDG variables nor HOME name an absolute folder.
[[nodiscard]] Result<Folders> resolve_folders(std::string_view identifier);

// The user's home folder from HOME, or the password database when HOME is unset.
[[nodiscard]] Result<std::filesystem::path> home_folder();

}

// The saved captures of the energy project, as the reading history walks them.
#pragma once

#include "library/files/dir.h"
#include "library/store/library.h"
#include "platform/error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillon_lib::library::energy::history {

struct CaptureLocation {
    std::string item_id;
    // Relative to the project folder, under "Sources/".
    std::string path;
};

struct Locations {
    // The library's root, whose lock the day indexes are written back under.
    std::filesystem::path root;
    files::Dir folder;
    std::vector<CaptureLocation> captures;
};

// Whether every capture's file must still be the one its index entry names.
enum class Verify { No, Yes };

// The energy project's folder and its captures not marked deleted, from the projects' indexes; from
// a whole library snapshot when no index names the project or (Verify::Yes) a file differs from its
// entry. Runs inside the library access wrapper.
[[nodiscard]] ampora::Result<Locations> locations(store::Library& library, Verify verify);

}

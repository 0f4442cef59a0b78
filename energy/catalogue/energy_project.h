// The library project that holds every energy capture: found by its chat, a capture or its name,
// and created once when none exists.
#pragma once

#include "library/files/dir.h"
#include "library/store/library.h"

#include <string>
#include <utility>

namespace quillon_lib::library::energy {

// The energy project's id and the library snapshot read on the way (after a creation, the one the
// creation answered).
[[nodiscard]] ampora::Result<std::pair<std::string, store::Snapshot>> project_library(store::Library& library);

// The energy project's folder, opened without creating anything.
[[nodiscard]] ampora::Result<files::Dir> project_dir(const store::Library& library, std::string_view project_id);

}

// The built-in sample workspace every query searches first, parsed once on first use.
#pragma once

#include "engine/records.h"

#include <string_view>

namespace quillon_engine {

// The sample workspace's JSON text as it is held inside the program.
std::string_view sample_workspace_text();

// Access to the process-wide sample workspace. The first access anywhere parses the text; a thread
// that asks while that parse runs waits for it; every access yields the same read-only value.
class CatalogHandle {
public:
    const Catalog& operator*() const;
    const Catalog* operator->() const { return &**this; }
};

inline constexpr CatalogHandle CATALOG {};

}

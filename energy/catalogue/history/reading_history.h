// The two jobs of each reading-history command: the short one under the library lock that finds
// the folders, and the long one outside it that reads captures or asks the proxy.
#pragma once

#include "energy/catalogue/history/locations.h"
#include "energy/catalogue/history/provider.h"
#include "energy/catalogue/history/saved_slice.h"

#include <string>
#include <string_view>

namespace quillon_lib::library::energy::history {

// {"slices": [...], "skipped": n} over every capture of `found`, in its order; the day indexes made
// on the way are handed to the writer with the project's folder.
[[nodiscard]] std::string saved_history(Locations found, Scope scope, std::string_view place, const Period& period);

struct RangeFolders {
    files::Dir range;
    files::Dir slot;
};

// The energy project's ".pellam/nightly/reading-history" and its request slot, the last two made
// when missing. Runs inside the library access wrapper.
[[nodiscard]] ampora::Result<RangeFolders> range_folders(store::Library& library, std::string_view slot);

}

// The last listing of the library and what it was made from. Listing an unchanged library again
// walks its folders and reads its workflows as before, but builds no items and writes no text: for
// a large project that is most of the work, and the page lists the library at every load and focus.
#pragma once

#include "library/store/enumeration.h"
#include "library/workflows/workflows.h"

#include <map>
#include <string>
#include <vector>

namespace quillon_lib::library::store {

// What one project's part of a listing was made from.
struct ListingSource {
    std::string folder;
    // The revision token of "index.json" once the listing had written its changes back.
    std::string index_token;
    ProjectScan scan;
    std::map<std::string, workflows::Workflow> workflows;
};

struct Listing {
    std::vector<ListingSource> sources;
    std::string text;
};

// Whether both lists name the same project folders with the same index revisions and workflows,
// and their walks found the same folders and the same files, each with the same status.
[[nodiscard]] bool same_sources(const std::vector<ListingSource>& a, const std::vector<ListingSource>& b);

}

// The last listing of the library and what it was made from, project by project. Listing the
// library again walks every project's folders and reads its workflows as before, but builds items
// and writes text only for the projects whose folders, index or workflows changed; the other
// projects' pieces of the text are kept and spliced in. For a large library that is most of the
// work, and the page lists the library at every load and focus.
#pragma once

#include "library/store/enumeration.h"
#include "library/store/listing_text.h"
#include "library/workflows/workflows.h"

#include <map>
#include <memory>
#include <optional>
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

// One project's part of the last listing.
struct ListedProject {
    // Its walk is held as a record alone; `source.scan` is empty between listings.
    ListingSource source;
    std::optional<WalkRecord> walked;
    ProjectText text;
    // How many item texts its enumeration looked up in the item text cache.
    size_t texts_listed = 0;
    // For a project that could not be opened, the sentence that is its only piece of the text.
    std::string unavailable;
    // Read back from the cache folder: `source.workflows` is not known, only the text they wrote.
    bool workflows_as_text = false;
};

struct Listing {
    // In folder order, as the projects are listed.
    std::vector<std::unique_ptr<ListedProject>> projects;
    // Handed out as shared const text; once nobody else holds it, the next text is written over it.
    std::shared_ptr<std::string> text;
    // How the text's paths and revisions came from the projects.
    MergedOrder order;
};

}

// The "paths" and "revisions" sections of a listing written in the last listing's merged order:
// the unchanged projects' members read straight through from the last text, the changed
// projects' members dropped and their new ones merged in.
#pragma once

#include "library/store/listing_text.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon_lib::library::store {

enum class KeptSplice { Written, Duplicate, DoesNotFit };

// The sections written into the order's scratch text: the paths' members, then the revisions',
// each separated by commas, and their new order.
struct KeptSections {
    bool written = false;
    size_t paths_size = 0;
    std::vector<uint32_t> projects;
    std::vector<uint32_t> path_sizes;
    std::vector<uint32_t> revision_sizes;
};

// Writes the sections of `projects` from `last`, a text written in `order` from the same projects
// in the same places, of which those marked in `changed` have new pieces. Duplicate when two
// projects list the same item id; DoesNotFit, with nothing to use, when many projects changed or
// the order is not one of `last` and these projects.
[[nodiscard]] KeptSplice write_in_kept_order(std::string_view last, const std::vector<const ProjectText*>& projects,
    const std::vector<char>& changed, MergedOrder& order, KeptSections& out);

}

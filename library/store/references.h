// Which files chosen for deletion something in the library still cites: a link in an item's
// sources, or their item id or path anywhere in a session or an editable deliverable.
#pragma once

#include "library/store/project.h"

#include <set>
#include <string>
#include <vector>

namespace quillon_lib::library::store::capture_deletion {

// One generated file of a capture chosen for deletion.
struct CaptureFile {
    // "Europe.json" or "<CC>.json".
    std::string name;
    // "Sources/Captures/<key>/<name>".
    std::string path;
    // "disk-item-energy-capture-<key>" or "disk-item-energy-country-<key>-<CC>".
    std::string id;
    std::string key;
};

// The positions in `files` of the records something cites. Every project and every entry is
// searched, those being deleted included; the first failure ends the search.
[[nodiscard]] ampora::Result<std::set<size_t>> references(
    const std::vector<Project>& projects, const std::vector<CaptureFile>& files);

}
